-- What the Ardour stage's scripts share, loaded by each of them with dofile.

local failures = 0

function say (text)
	io.stderr:write ("[ardour-stage] " .. text .. "\n")
	io.stderr:flush ()
end

function check (what, expected, actual)
	if expected == actual then
		say (string.format ("ok   %s: %s", what, tostring (actual)))
	else
		say (string.format ("FAIL %s: expected %s, got %s", what, tostring (expected), tostring (actual)))
		failures = failures + 1
	end
end

-- Ends the script with an error if any check failed, so ardour7-lua exits non-zero.
function finish ()
	if failures > 0 then
		error (string.format ("%d check(s) failed", failures))
	end
	say ("all checks passed")
end

-- Polls read () until it gives expected or the seconds are up: latency changes reach Ardour from
-- the process thread. Returns the last value and how long it waited.
function wait_for (expected, read, seconds)
	local waited = 0
	local value = read ()
	while value ~= expected and waited < seconds do
		sleep (0.05)
		waited = waited + 0.05
		value = read ()
	end
	return value, waited
end

-- Adds the track "Plugin", with the kind's Vantrel as its first processor, and the track "Plain"
-- beside it to compare with. Returns the plug-in's processor.
function add_plugged_tracks (kind)
	local plugged = Session:new_audio_track (2, 2, nil, 1, "Plugin", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	Session:new_audio_track (2, 2, nil, 1, "Plain", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	local route = plugged:front ()

	local proc = ARDOUR.LuaAPI.new_plugin (Session, "Vantrel", ARDOUR.PluginType[kind], "")
	assert (not proc:isnil (), "Ardour did not find the " .. kind .. " plug-in Vantrel")
	assert (route:add_processor_by_index (proc, 0, nil, true) == 0, "Ardour could not insert the plug-in")
	return proc
end
