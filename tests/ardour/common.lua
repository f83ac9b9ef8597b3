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
