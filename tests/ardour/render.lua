-- Makes the session of one render row of the Ardour stage, run by ardour7-lua on its Dummy
-- backend: scripts/test-ardour.sh then writes the click region into the saved session and has
-- ardour7-export render it.
--
--   render.lua <dir> <VST3|LV2> <rate> <delay> <bypass> <latency>
--
-- A session at <rate> with two stereo tracks, "Plugin" (with Vantrel) and "Plain". <delay>:
-- for LV2 the milliseconds set through the control Ardour shows for the delay, for VST3 the
-- label of a preset loaded through Ardour's preset menu; "-" leaves the plug-in as it comes.
-- <bypass> 1 bypasses the plug-in as Ardour's bypass button does (the VST3 bypass parameter,
-- the LV2 "enabled" port). The plug-in's latency in Ardour must then be <latency> samples; the
-- session is saved.
--
-- Every check prints "ok" or "FAIL"; a failure makes the script end with an error.

local dir, kind, rate, delay, bypass, latency = arg[1], arg[2], tonumber (arg[3]), arg[4], arg[5] == "1", tonumber (arg[6])
dofile ((debug.getinfo (1, "S").source:match ("^@(.*/)") or "./") .. "common.lua")

-- The insert's control whose label is <label>, as Ardour lists them for the user.
local function control_named (insert, label)
	local automatable = insert:to_automatable ()
	for param in automatable:all_automatable_params ():iter () do
		local ac = automatable:automation_control (param, false)
		if not ac:isnil () and ac:desc ().label == label then
			return ac
		end
	end
	return nil
end

local s = create_session (dir, dir:match ("([^/]+)/*$"), rate)
assert (s, "Ardour could not create the session " .. dir)
check ("session sample rate", rate, Session:nominal_sample_rate ())

local insert = add_plugged_tracks (kind):to_insert ()
check ("plug-in type", kind, ARDOUR.PluginType.name (insert:type ()))

if delay ~= "-" and kind == "LV2" then
	local control = control_named (insert, "Custom Delay (ms)")
	assert (control, "Ardour offers no delay control for the plug-in")
	say (string.format ("delay control shows %g before it is set", control:get_value ()))
	control:set_value (tonumber (delay), PBD.GroupControlDisposition.NoGroup)
	say (string.format ("delay control set to %g", control:get_value ()))
elseif delay ~= "-" then
	local plugin = insert:plugin (0)
	local preset = plugin:preset_by_label (delay)
	assert (preset and preset.valid, "Ardour does not list the preset " .. delay)
	check ("preset " .. delay .. " loaded", true, plugin:load_preset (preset))
end

if bypass then
	insert:enable (false)
	local label = kind == "LV2" and "Enabled" or "Bypass"
	local control = control_named (insert, label)
	assert (control, "Ardour shows no " .. label .. " control for the plug-in")
	check ("plug-in enabled in Ardour", false, wait_for (false, function () return insert:enabled () end, 2))
	check ("plug-in's " .. label .. " control", kind == "LV2" and 0 or 1, wait_for (kind == "LV2" and 0 or 1, function () return control:get_value () end, 2))
end

check ("plug-in latency in Ardour (samples)", latency, wait_for (latency, function () return insert:signal_latency () end, 5))
check ("session worst route latency (samples)", latency, wait_for (latency, function () return Session:worst_route_latency () end, 2))
Session:save_state ("", false, false, false)

finish ()
