-- One step of the Ardour stage, run by ardour7-lua (Ardour's own headless session host) on its
-- Dummy backend: scripts/test-ardour.sh calls it once per step with a fresh process.
--
--   create <dir> <VST3|LV2> <expected> [shown-default]
--                                          new 48 kHz session: a track with the plug-in and a
--                                          plain track; checks the latency (and with
--                                          shown-default that Ardour shows the LV2 delay as
--                                          1000 before anything sets it), saves
--   reload <dir> <expected>                loads the saved session, checks the latency
--   preset <dir> <label> <before> <expected>
--                                          loads the session, checks it runs with <before>,
--                                          loads the plug-in preset through Ardour's preset
--                                          menu, checks the latency
--   parameter <dir> <ms> <before> <expected>
--                                          loads the session, checks <before>, sets the delay
--                                          through the control Ardour offers for it, checks,
--                                          saves
--
-- Every check prints "ok" or "FAIL"; any failure makes the script end with an error, so
-- ardour7-lua exits non-zero. Progress goes to stderr unbuffered, so the stage can tell where
-- a hung run stopped.

local mode, dir = arg[1], arg[2]
dofile ((debug.getinfo (1, "S").source:match ("^@(.*/)") or "./") .. "common.lua")

local function session_name (path)
	return path:match ("([^/]+)/*$")
end

local function open (path)
	local s = load_session (path, session_name (path))
	assert (s, "Ardour could not load the session " .. path)
	return s
end

local function find_route (name)
	local route = Session:route_by_name (name)
	assert (not route:isnil (), "no track named " .. name)
	return route
end

-- The plug-in insert on the track with the plug-in: its first plug-in processor.
local function plugin_insert (route)
	local proc = route:nth_plugin (0)
	assert (not proc:isnil (), "no plug-in on " .. route:name ())
	return proc:to_insert ()
end

-- Where a track's disk reader plays from, ahead of the transport: Ardour compensates a
-- track's latency by reading its playlist that much earlier.
local function playback_offset (route)
	local i = 0
	while true do
		local proc = route:nth_processor (i)
		assert (not proc:isnil (), "no disk reader on " .. route:name ())
		if not proc:to_diskreader ():isnil () then
			return proc:playback_offset ()
		end
		i = i + 1
	end
end

-- What Ardour reports and compensates: the plug-in's latency on its insert, the track's own
-- signal latency, the session's worst route latency, and how much earlier the track plays than
-- a plain track beside it. Each must be the plug-in's latency exactly. Changes reach Ardour
-- through its process and butler threads, so each is polled for a moment.
local function check_latency (expected, seconds)
	local route, plain = find_route ("Plugin"), find_route ("Plain")
	local insert = plugin_insert (route)
	local latency, waited = wait_for (expected, function () return insert:signal_latency () end, seconds or 5)
	say (string.format ("plug-in latency after %.2f s", waited))
	check ("plug-in latency (samples)", expected, latency)
	check ("track signal latency (samples)", expected, wait_for (expected, function () return route:signal_latency () end, 2))
	check ("session worst route latency (samples)", expected, wait_for (expected, function () return Session:worst_route_latency () end, 2))
	check ("track plays ahead of the plain track by (samples)", expected,
		wait_for (expected, function () return playback_offset (route) - playback_offset (plain) end, 2))
end

local function check_identity (insert, kind)
	local plugin = insert:plugin (0)
	local info = plugin:get_info ()
	check ("plug-in type", kind, ARDOUR.PluginType.name (insert:type ()))
	check ("plug-in name", "Vantrel", plugin:name ())
	-- The module Ardour loaded is the copy in the stage's private folder, nothing installed.
	-- Ardour scans system folders for VST3 modules too; LV2 comes from LV2_PATH only.
	if kind == "VST3" then
		local private = os.getenv ("VANTREL_ARDOUR_ROOT")
		check ("loaded from the private folder", true, info.path:find (private, 1, true) ~= nil)
		say ("module: " .. info.path)
	else
		say ("plug-in URI: " .. info.unique_id)
	end
end

-- The delay as Ardour offers it: among the insert's controls, the one its label names.
local function delay_control (insert)
	local automatable = insert:to_automatable ()
	for param in automatable:all_automatable_params ():iter () do
		local ac = automatable:automation_control (param, false)
		if not ac:isnil () and ac:desc ().label == "Custom Delay (ms)" then
			return ac
		end
	end
	error ("Ardour offers no delay control for the plug-in")
end

local function check_rate ()
	check ("session sample rate", 48000, Session:nominal_sample_rate ())
end

if mode == "create" then
	local kind, expected = arg[3], tonumber (arg[4])
	local s = create_session (dir, session_name (dir), 48000)
	assert (s, "Ardour could not create the session " .. dir)
	check_rate ()

	local proc = add_plugged_tracks (kind)
	check_identity (proc:to_insert (), kind)
	if kind == "LV2" then
		-- What Ardour shows for the delay before anyone sets it. It can show the plug-in's own
		-- value only if it asks for it (patch:Get) or takes the plug-in's unasked report; Ardour
		-- 7.3 shows 0, so the check is made only when the stage asks for it ("shown-default").
		local control = delay_control (proc:to_insert ())
		if arg[5] == "shown-default" then
			check ("delay control before anything is set (ms)", 1000,
				wait_for (1000, function () return control:get_value () end, 3))
		else
			say (string.format ("delay control shows %g before anything is set", control:get_value ()))
		end
	end

	check_latency (expected)
	Session:save_state ("", false, false, false)
	finish ()
elseif mode == "reload" then
	local expected = tonumber (arg[3])
	open (dir)
	check_rate ()
	check_latency (expected)
	finish ()
elseif mode == "preset" then
	local label, before, expected = arg[3], tonumber (arg[4]), tonumber (arg[5])
	open (dir)
	check_rate ()
	local insert = plugin_insert (find_route ("Plugin"))
	-- Running, with the latency the session stored, before the preset arrives.
	say ("engine running: " .. tostring (Session:engine ():running ()))
	check_latency (before)

	local plugin = insert:plugin (0)
	local preset = plugin:preset_by_label (label)
	assert (preset and preset.valid, "Ardour does not list the preset " .. label)
	say ("preset " .. preset.uri)

	say ("calling load_preset")
	local started = os.time ()
	local loaded = plugin:load_preset (preset)
	local took = os.time () - started
	say ("load_preset returned")
	check ("load_preset succeeded", true, loaded)
	-- Whole seconds only: a host's preset menu must not stall for more than a moment.
	check ("load_preset returned within 3 s", true, took <= 3)
	check_latency (expected, 3)
	finish ()
elseif mode == "parameter" then
	local ms, before, expected = tonumber (arg[3]), tonumber (arg[4]), tonumber (arg[5])
	open (dir)
	check_latency (before)
	local control = delay_control (plugin_insert (find_route ("Plugin")))
	check ("delay control range", "0..1000", string.format ("%d..%d", control:lower (), control:upper ()))
	control:set_value (ms, PBD.GroupControlDisposition.NoGroup)
	check_latency (expected)
	Session:save_state ("", false, false, false)
	finish ()
else
	error ("unknown step " .. tostring (mode))
end
