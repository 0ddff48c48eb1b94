-- Runs TOLVANEK inside an Ardour session, headless (ardour7-lua, "None (Dummy)" backend).
--
-- usage: ardour7-lua tools/ardour-session-check.lua create SESSION_DIR OUT.wav
--        ardour7-lua tools/ardour-session-check.lua reload SESSION_DIR OUT.wav
--
-- create: a 48 kHz session with one stereo track: Ardour's SinGen (440 Hz, -12 dB) feeding TOLVANEK
--         with Pitch -3, Low cut 80 Hz, High cut 12000 Hz; saves the session (the plug-in's state
--         chunk through getState) and exports 3 s of the master bus to OUT.wav; then exports with
--         Bypass on to OUT-bypass.wav and switches to the Studio engine (not saved).
-- reload: loads the saved session (setState through the host) and exports again.
-- Both print "PARAM name value" for the parameters set, "LATENCY..." lines (the plug-in's latency as
-- Ardour sees it), "EXPORT ok|failed", then "CLOSING" before closing the session and "DONE" after.
-- tools/check-session-in-ardour.sh runs both and checks what they print and export.
-- Not part of CI: needs Debian's ardour package.

local function say(...)
	print(...)
	io.stdout:flush()
end

local mode, dir, out = arg[1], arg[2], arg[3]
if not (mode == "create" or mode == "reload") or not dir or not out then
	say("usage: ardour-session-check.lua create|reload SESSION_DIR OUT.wav")
	return
end

local name = "tolvanek-check"
local rate = 48000
local plugin_name = "TOLVANEK"
local wav_preset = "75969a1c-3133-4694-864b-a1fa50e43348" -- "WAV @ session-rate" (shipped with Ardour)
local settings = { { "Pitch", -3 }, { "Low cut", 80 }, { "High cut", 12000 } }

-- The index of the plug-in parameter called `label`, or nil.
local function param_index(plug, label)
	for i = 0, plug:parameter_count() - 1 do
		if plug:parameter_label(i) == label then return i end
	end
	return nil
end

local function wait_cycles(n)
	for _ = 1, n do ARDOUR.LuaAPI.wait_for_process_callback(10, 1000000) end
end

local s
if mode == "create" then
	s = create_session(dir, name, rate)
else
	s = load_session(dir, name)
end
if not s then
	say("SESSION failed")
	return
end

local route, proc
if mode == "create" then
	local tracks = s:new_audio_track(2, 2, nil, 1, "Tone", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	route = tracks:front()
	local gen = ARDOUR.LuaAPI.new_luaproc(s, "SinGen")
	assert(not gen:isnil(), "no SinGen")
	route:add_processor_by_index(gen, 0, nil, true)
	ARDOUR.LuaAPI.set_processor_param(gen, 0, 440)
	ARDOUR.LuaAPI.set_processor_param(gen, 1, -12)
	proc = ARDOUR.LuaAPI.new_plugin(s, plugin_name, ARDOUR.PluginType.VST3, "")
	if proc:isnil() then
		say("PLUGIN not found (scan the bundle first)")
		close_session()
		return
	end
	if route:add_processor_by_index(proc, 1, nil, true) ~= 0 then
		say("PLUGIN refused by the track")
		close_session()
		return
	end
	say("PLUGIN " .. proc:name())
	-- A new instance, before any playback: hosts read the latency at activation.
	say("LATENCY_NEW " .. proc:signal_latency())
else
	route = s:route_by_name("Tone")
	assert(not route:isnil(), "no track Tone in the saved session")
	proc = route:nth_plugin(1)
	if proc:isnil() or proc:name() ~= plugin_name then
		say("PLUGIN missing after reload")
		close_session()
		return
	end
	say("PLUGIN " .. proc:name())
end

local plug = proc:to_insert():plugin(0)
-- Let the engine run the plug-in for a while before asking for its latency (nothing set yet).
wait_cycles(40)
say("LATENCY_UNTOUCHED " .. proc:signal_latency())
for _, kv in ipairs(settings) do
	local i = param_index(plug, kv[1])
	if not i then
		say("PARAM " .. kv[1] .. " missing")
	elseif mode == "create" then
		ARDOUR.LuaAPI.set_processor_param(proc, i, kv[2])
	end
end
wait_cycles(20)
for _, kv in ipairs(settings) do
	local i = param_index(plug, kv[1])
	if i then say(string.format("PARAM %s %.4f", kv[1], ARDOUR.LuaAPI.get_processor_param(proc, i, true))) end
end
say("LATENCY " .. proc:signal_latency())

if mode == "create" and not s:save_state("") then say("SAVE failed") end

-- Exports 3 s of the master bus to `path` (a .wav name); prints EXPORT ok|failed.
local function export(tag, path)
	local folder, base = path:match("^(.*)/([^/]+)%.wav$")
	if not folder then folder, base = ".", path:gsub("%.wav$", "") end
	local e = s:simple_export()
	local ok = e:set_preset(wav_preset)
	e:set_folder(folder)
	e:set_name(base)
	e:set_range(0, 3 * rate)
	ok = ok and e:run_export()
	say(tag .. " " .. (ok and "ok" or "failed"))
end

export("EXPORT", out)
say("LATENCY_AFTER_EXPORT " .. proc:signal_latency())

if mode == "create" then
	-- Bypass through the host: the output is the input (440 Hz), delayed by the latency.
	local bypass = param_index(plug, "Bypass")
	if bypass then
		ARDOUR.LuaAPI.set_processor_param(proc, bypass, 1)
		wait_cycles(20)
		export("EXPORT_BYPASS", out:gsub("%.wav$", "-bypass.wav"))
		ARDOUR.LuaAPI.set_processor_param(proc, bypass, 0)
	else
		say("PARAM Bypass missing")
	end
	-- The Studio engine: its latency (6208 samples at 48 kHz) must reach the host. The switch
	-- happens in the audio thread; read the latency before and after one more host call.
	local engine = param_index(plug, "Engine")
	if engine then
		ARDOUR.LuaAPI.set_processor_param(proc, engine, 3)
		wait_cycles(40)
		say("LATENCY_STUDIO " .. proc:signal_latency())
		ARDOUR.LuaAPI.set_processor_param(proc, param_index(plug, "Pitch"), -2)
		wait_cycles(20)
		say(string.format("PARAM Engine %.4f", ARDOUR.LuaAPI.get_processor_param(proc, engine, true)))
		say("LATENCY_STUDIO_AFTER_HOST_CALL " .. proc:signal_latency())
	end
end
-- Everything checked is printed by now; Ardour 7.3 sometimes aborts inside close_session.
say("CLOSING")
-- Lua's references to the track and plug-in must go before the session does: a track list still
-- held when the interpreter ends is destroyed after the session and reads its freed memory.
route, proc, plug = nil, nil, nil
collectgarbage()
collectgarbage()
close_session()
say("DONE")
