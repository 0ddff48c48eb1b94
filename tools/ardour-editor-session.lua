-- Builds an Ardour session with one stereo track carrying TOLVANEK and saves it, headless
-- (ardour7-lua, "None (Dummy)" backend), for tools/ardour-gui-lib.sh.
--
-- usage: ardour7-lua tools/ardour-editor-session.lua SESSION_DIR SESSION_NAME
-- Prints "SAVED <file>" once the session file is written. Not part of CI: needs Debian's ardour package.

local dir, name = arg[1], arg[2]
if not dir or not name then
	print("usage: ardour-editor-session.lua SESSION_DIR SESSION_NAME")
	return
end

local s = create_session(dir, name, 48000)
assert(s, "create_session failed")
local tracks = Session:new_audio_track(2, 2, nil, 1, "In", ARDOUR.PresentationInfo.max_order,
	ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front()
assert(track and not track:isnil(), "new_audio_track failed")
local plugin = ARDOUR.LuaAPI.new_plugin(Session, "TOLVANEK", ARDOUR.PluginType.VST3, "")
assert(not plugin:isnil(), "TOLVANEK is not in Ardour's VST3 cache (scan it first)")
assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "add_processor_by_index failed")
ARDOUR.LuaAPI.usleep(200000)
Session:save_state("", false, false, false, false, false)
print("SAVED " .. Session:path() .. "/" .. name .. ".ardour")
io.stdout:flush()
-- Leave without Session's destructor: Ardour 7.3 now and then corrupts its heap there, and the
-- session file is already written.
os.exit(0, false)
