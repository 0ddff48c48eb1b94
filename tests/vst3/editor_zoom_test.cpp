// Zoom, base size and the editor's size rules; the preference file; opening and closing the editor
// headless, including a close while a pop-up menu is open.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/atomic_file.h"
#include "view_fixture.h"
#include "vst3/reference_tracks.h"
#include "vst3/zoom.h"

namespace {

using namespace view_test;
using jsfx::vst3::Editor;

// A file that cannot be opened yields an empty string, because the stream iterators are then at
// their end from the start.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return s;
}

// Opening truncates the old content, and the temporary stream closes at the end of the statement,
// so the text is on disk before the caller goes on.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST(Zoom, ClampsAndWritesThePreference) {
    PreferenceFolder prefs;
    ctl_test::Pair pair(script_record());
    struct Case {
        double request;
        double zoom;
        const char* file;
        int width;
    };
    const Case cases[] = {{3.0, 2.0, "2\n", 920}, {0.1, 0.5, "0.5\n", 230}, {std::nan(""), 0.5, "0.5\n", 230},
                          {1.25, 1.25, "1.25\n", 575}};
    for (const Case& c : cases) {
        pair.controller->set_zoom(c.request);
        EXPECT_EQ(pair.controller->zoom, c.zoom);
        EXPECT_EQ(read_text(prefs.file()), c.file);
        EXPECT_EQ(pair.controller->editor_width, c.width);
    }
}

TEST(Zoom, PreferenceFileIsRead) {
    PreferenceFolder prefs;
    struct Case {
        const char* text;
        double zoom;
    };
    // A number out of range falls back to 1.0 instead of being clamped as set_zoom does: "2.5"
    // reads as 1.0, not 2.0. The lower bound 0.5 itself is accepted, and the trailing newline is
    // optional.
    const Case cases[] = {{"1.5\n", 1.5}, {"2.5", 1.0}, {"letters", 1.0}, {"0.5", 0.5}, {"", 1.0}};
    for (const Case& c : cases) {
        write_text(prefs.file(), c.text);
        EXPECT_EQ(jsfx::vst3::read_ui_scale(prefs.file()), c.zoom) << c.text;
    }
    // A missing file and an empty path both mean the default zoom; ui_scale_path returns the empty
    // path when it finds no folder to use.
    EXPECT_EQ(jsfx::vst3::read_ui_scale(prefs.path + "/missing.txt"), 1.0);
    EXPECT_EQ(jsfx::vst3::read_ui_scale(""), 1.0);
}

// Guards the preference file against a failed write: the old zoom stays readable.
TEST(Zoom, AFailedWriteKeepsTheOldFile) {
    PreferenceFolder prefs;
    ctl_test::Pair pair(script_record());
    pair.controller->set_zoom(1.5);
    // The failure hits the rename step, when the new content has yet to take the place of the old
    // file.
    jsfx::platform::inject_atomic_write_failure("rename", 1);
    pair.controller->set_zoom(0.75);
    EXPECT_EQ(read_text(prefs.file()), "1.5\n");
    EXPECT_EQ(pair.controller->zoom, 0.75);  // the open editor still follows
    std::error_code ec;
    int leftovers = 0;
    // Whatever else lies in the folder would be a temporary file that the failed write did not
    // clean up.
    for (const auto& entry : std::filesystem::directory_iterator(prefs.path, ec))
        if (entry.path().filename() != "Script-ui-scale.txt") ++leftovers;
    EXPECT_EQ(leftovers, 0);
}

TEST(Zoom, FileNames) {
    struct Case {
        const char* name;
        const char* file;
    };
    // What stands before the first space becomes the name, path separators and the colon turn into
    // underscores, and a null name or one with nothing before the space falls back to "plugin".
    const Case cases[] = {{"TOLVANEK (by Quorvel)", "TOLVANEK-ui-scale.txt"},
                          {"Thing v2 beta", "Thing-ui-scale.txt"},
                          {"a/b\\c:d", "a_b_c_d-ui-scale.txt"},
                          {nullptr, "plugin-ui-scale.txt"},
                          {" (x)", "plugin-ui-scale.txt"}};
    setenv("JSFX_PREFERENCES_DIR", "/prefs", 1);
    for (const Case& c : cases) EXPECT_EQ(jsfx::vst3::ui_scale_path(c.name), std::string("/prefs/") + c.file);
    // Set but empty is not the same as unset: it gives no path at all, while the unset variable
    // further down lets XDG_CONFIG_HOME and then HOME decide.
    setenv("JSFX_PREFERENCES_DIR", "", 1);
    EXPECT_EQ(jsfx::vst3::ui_scale_path("X"), "");
    unsetenv("JSFX_PREFERENCES_DIR");
    const char* home = std::getenv("HOME");
    // Copied into a string because the setenv and unsetenv calls below may invalidate the pointer
    // from getenv.
    const std::string saved_home = home ? home : "";
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string saved_xdg = xdg ? xdg : "";
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(jsfx::vst3::ui_scale_path("TOLVANEK (by Quorvel)"), "/home/u/.config/Quorvel/JSFX/TOLVANEK-ui-scale.txt");
    setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ(jsfx::vst3::ui_scale_path("T"), "/xdg/Quorvel/JSFX/T-ui-scale.txt");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_EQ(jsfx::vst3::ui_scale_path("T"), "");
    // An empty copy stands for a variable that was unset or empty, which then stays unset.
    if (!saved_home.empty()) setenv("HOME", saved_home.c_str(), 1);
    if (!saved_xdg.empty()) setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
}

// A base width of 99.4 is refused and 460 stays. With 800 accepted at zoom 1.5 the editor becomes
// 1200 wide, while the height stays 690 * 1.5 = 1035.
TEST(Zoom, BaseSize) {
    PreferenceFolder prefs;
    ctl_test::Pair pair(script_record());
    pair.controller->set_zoom(1.5);
    pair.controller->set_base_width(99.4);
    EXPECT_EQ(pair.controller->base_width(), 460);
    pair.controller->set_base_width(800);
    EXPECT_EQ(pair.controller->base_width(), 800);
    EXPECT_EQ(pair.controller->editor_width, 1200);
    EXPECT_EQ(pair.controller->editor_height, 1035);
}

TEST(EditorSize, MinimumAndConstraint) {
    PreferenceFolder prefs;
    ctl_test::Pair pair(script_record());
    struct Case {
        int w, h, expect_w, expect_h;
    };
    // The smallest size is the 460 x 690 base at half zoom, 230 x 345. A size far above the base
    // passes unchanged.
    const Case cases[] = {{100, 100, 230, 345}, {2000, 3000, 2000, 3000}};
    for (const Case& c : cases) {
        Editor* e = new Editor(*pair.controller, c.w, c.h, make_headless);
        EXPECT_EQ(e->rect().getWidth(), c.expect_w);
        EXPECT_EQ(e->rect().getHeight(), c.expect_h);
        e->release();
    }
    Editor* e = new Editor(*pair.controller, 460, 690, make_headless);
    // This rect is 90 x 50. The constraint grows it from its left and top edges, so right becomes
    // 10 + 230 = 240 and bottom 0 + 345.
    ViewRect r{10, 0, 100, 50};
    EXPECT_EQ(e->checkSizeConstraint(&r), kResultOk);
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom, 345);
    EXPECT_EQ(e->canResize(), kResultTrue);
    e->release();
}

TEST(EditorSize, CreateViewAndResizeRequests) {
    PreferenceFolder prefs;
    ctl_test::Pair pair(script_record());
    EXPECT_EQ(pair.controller->createView("other"), nullptr);
    // Written after the controller exists, so the 690 x 1035 below shows that createView reads the
    // file itself.
    write_text(prefs.file(), "1.5");
    IPlugView* v = pair.controller->createView("editor");
    ASSERT_NE(v, nullptr);
    ViewRect r;
    v->getSize(&r);
    EXPECT_EQ(r.getWidth(), 690);
    EXPECT_EQ(r.getHeight(), 1035);
    EXPECT_EQ(pair.controller->zoom, 0.0);  // read, not yet stored

    auto* e = static_cast<Editor*>(v);
    TestFrame frame;
    e->setFrame(&frame);
    pair.controller->set_zoom(1.0);  // granted: the host calls onSize
    EXPECT_EQ(frame.requests, 1);
    v->getSize(&r);
    EXPECT_EQ(r.getWidth(), 460);
    frame.grant = false;  // refused: the editor resizes itself
    pair.controller->set_zoom(0.5);
    EXPECT_EQ(frame.requests, 2);
    v->getSize(&r);
    EXPECT_EQ(r.getWidth(), 230);
    e->setFrame(nullptr);
    // The width 100 is raised to the minimum 230 even without a frame to ask; 2000 is within the
    // rules and stays.
    e->request_resize(100, 2000);  // no frame
    v->getSize(&r);
    EXPECT_EQ(r.getWidth(), 230);
    EXPECT_EQ(r.getHeight(), 2000);
    // Dropping the last reference must also clear the controller's pointer to the view.
    v->release();
    EXPECT_EQ(pair.controller->open_editor(), nullptr);
}

// Member order matters: the preference folder is built first and destroyed last, so it outlives
// the controller that writes into it.
struct OpenEditor {
    PreferenceFolder prefs;
    ctl_test::Pair pair{script_record(), true, false};  // no host loop: the frame's is lent
    TestFrame frame;
    Editor* editor = nullptr;

    OpenEditor() {
        editor = new Editor(*pair.controller, 460, 690, make_headless);
        editor->setFrame(&frame);
    }
    // Runs while the frame and the pair still exist. It calls removed() even if the test has
    // closed the editor already or never attached it, so removed() has to bear both.
    ~OpenEditor() {
        editor->removed();
        editor->release();
    }
    // The unchecked cast holds because the pair was made from script_record().
    ScriptProgram& program() { return static_cast<ScriptProgram&>(pair.program()); }
    // The editor's timer (1000 / 60 ms; the controller's runs at 30 ms).
    Linux::ITimerHandler* frame_timer() {
        for (auto& t : frame.loop.timers)
            if (t.ms == 16) return t.handler;
        return nullptr;
    }
};

TEST(EditorOpen, AttachRunsOnTheHostLoopAndRemovedLeavesNothing) {
    OpenEditor o;
    // Just a non-null parent, so that the refusal comes from the platform type.
    int x = 0;
    EXPECT_EQ(o.editor->attached(&x, "HWND"), kResultFalse);
    // The X11 parent is a window id carried in a pointer; the headless window lets the test use a
    // made-up one.
    ASSERT_EQ(o.editor->attached(reinterpret_cast<void*>(0x1234), kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(o.editor->attached(reinterpret_cast<void*>(0x1234), kPlatformTypeX11EmbedWindowID), kResultFalse);
    // The frame timer at 1000 / 60 ms, and the controller's own timer lent the same loop.
    ASSERT_EQ(o.frame.loop.timers.size(), 2u);
    ASSERT_NE(o.frame_timer(), nullptr);
    // The sum 16 + 30 checks both intervals without depending on which timer was registered first.
    EXPECT_EQ(o.frame.loop.timers[0].ms + o.frame.loop.timers[1].ms, 46u);
    o.frame.loop.fire_all();
    EXPECT_GE(o.program().runs, 1);
    EXPECT_EQ(last_window()->width, 460);
    EXPECT_EQ(o.editor->removed(), kResultOk);
    EXPECT_TRUE(o.frame.loop.timers.empty());
    EXPECT_EQ(o.pair.controller->editor_width, 460);
}

TEST(EditorOpen, NoRunLoopOrNoParentIsRefused) {
    OpenEditor o;
    o.frame.offer_loop = false;
    EXPECT_EQ(o.editor->attached(reinterpret_cast<void*>(0x1234), kPlatformTypeX11EmbedWindowID), kResultFalse);
    // The loop is back, so the null parent alone explains the second refusal.
    o.frame.offer_loop = true;
    EXPECT_EQ(o.editor->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_FALSE(o.editor->is_open());
}

// Guards the re-entrant paths: a timer firing while a menu is open must not run a second tick, and
// the host closing the editor from inside the menu must leave no window, handler or dangling view.
TEST(EditorOpen, MenuOpenDuringTimerAndClose) {
    OpenEditor o;
    ASSERT_EQ(o.editor->attached(reinterpret_cast<void*>(0x1234), kPlatformTypeX11EmbedWindowID), kResultTrue);
    int answer = -1;
    // The menu opens in the first run only; the test's locals are captured by reference and
    // outlive the timer call below.
    o.program().draw = [&](ScriptProgram& s) {
        if (s.runs == 1) answer = s.gfx->menu_callback("a|b", 0, 0);
    };
    jsfx::platform::HeadlessWindow* w = last_window();
    int runs_inside = -1;
    // Stands in for the user's choice while the menu blocks. It reads w after removed(), so the
    // window object has to survive the close until the menu call returns.
    w->choose = [&](const std::vector<jsfx::platform::MenuItem>&) {
        o.frame.loop.fire_all();  // the host's timers fire while the menu waits
        runs_inside = o.program().runs;
        o.editor->removed();  // and the host closes the editor
        EXPECT_EQ(w->popup_cancels, 1);
        return 0;
    };
    // Starts the nested chain: timer, program run, menu_callback, choose, and from there the
    // timers again. The inner firing must leave the run count at 1.
    o.frame_timer()->onTimer();
    EXPECT_EQ(runs_inside, 1);
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(o.editor->is_open());
    EXPECT_TRUE(o.frame.loop.timers.empty());
    // A callback left behind would let the program call into the closed view.
    EXPECT_FALSE(o.pair.shared().gfx.menu_callback);
}

TEST(ReferenceTracks, AudioFilesOfAFolder) {
    PreferenceFolder tmp;
    const std::string dir = tmp.path + "/tracks";
    std::filesystem::create_directories(dir + "/sub");
    // The files are empty, so the name alone decides. The listing is sorted, ignores the case of
    // the extension, keeps the spelling and does not enter "sub".
    for (const char* f : {"b.WAV", "a.flac", "notes.txt", "sub/c.wav", "noext", "x.aiff"}) write_text(dir + "/" + f, "");
    EXPECT_EQ(jsfx::vst3::list_audio_files(dir),
              (std::vector<std::string>{dir + "/a.flac", dir + "/b.WAV", dir + "/x.aiff"}));
    // A path that is no folder is judged by its name and need not exist.
    EXPECT_EQ(jsfx::vst3::list_audio_files("/nowhere/track.MP3"), (std::vector<std::string>{"/nowhere/track.MP3"}));
    EXPECT_TRUE(jsfx::vst3::list_audio_files(dir + "/notes.txt").empty());
    struct Case {
        const char* path;
        bool audio;
    };
    // The extension is looked for in the last path component, so "dir.wav/file" has none, while
    // ".ogg" counts although nothing precedes the dot.
    const Case cases[] = {{"track.MP3", true}, {"track.mp4", false}, {"noext", false}, {"dir.wav/file", false},
                          {"a.Wave", true},    {"x.m4a", true},      {".ogg", true},   {"a.caf", true}};
    for (const Case& c : cases) EXPECT_EQ(jsfx::vst3::is_audio_file(c.path), c.audio) << c.path;
}

TEST(ReferenceTracks, NoChooserGivesNothing) {
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // With no program to be found on PATH no file chooser can start, and the result must be an
    // empty list.
    setenv("PATH", "/nonexistent", 1);
    EXPECT_TRUE(jsfx::vst3::choose_reference_tracks(false).empty());
    setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
