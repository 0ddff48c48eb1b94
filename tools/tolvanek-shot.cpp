// tolvanek-shot: runs TOLVANEK's draw section headless and writes the picture as a PNG.
//
//   tolvanek-shot OUT.png [--size WxH] [--frames N] [--scale S] [--mouse X,Y] [--button CAP] [--set VAR=VALUE]...
//
// The program is built and initialised at 48 kHz as the plug-in does it (shared memory and presets in a
// temporary folder, so no user file is touched), then the draw section runs N frames (default 3) at W x H device
// pixels (default: the editor size of the program's description) with the pointer at X, Y and mouse_cap
// = CAP, each frame started and ended as the editor's view does. Each --set gives a named variable or slider
// (`slider1`, `left.tun_f`, `rr`) its value before every frame, standing in for the host and the audio thread. Anti-aliased drawing is on unless
// JSFX_GFX_EXACT is set.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/tolvanek_program.h"
#include "runtime/gfx/gfx_context.h"
#include "runtime/gfx/png_file.h"
#include "runtime/gmem.h"
#include "runtime/preset_store.h"
#include "runtime/program_host.h"

namespace {

struct Options {
    std::string out;
    int width = 0, height = 0, frames = 3, button = 0;
    double scale = 1.0, mouse_x = -1.0, mouse_y = -1.0;
    std::vector<std::pair<std::string, double>> sets;
};

int usage() {
    std::fprintf(stderr,
                 "usage: tolvanek-shot OUT.png [--size WxH] [--frames N] [--scale S] [--mouse X,Y] [--button CAP]"
                 " [--set VAR=VALUE]...\n");
    return 2;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--size" && v) {
            if (std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width < 1 || o.height < 1 || o.width > 8192 ||
                o.height > 8192)
                return false;
            ++i;
        } else if (a == "--frames" && v) {
            o.frames = std::atoi(v);
            if (o.frames < 1 || o.frames > 100000) return false;
            ++i;
        } else if (a == "--scale" && v) {
            o.scale = std::atof(v);
            ++i;
        } else if (a == "--mouse" && v) {
            if (std::sscanf(v, "%lf,%lf", &o.mouse_x, &o.mouse_y) != 2) return false;
            ++i;
        } else if (a == "--button" && v) {
            o.button = std::atoi(v);
            ++i;
        } else if (a == "--set" && v) {
            const std::string assignment = v;
            const std::size_t eq = assignment.find('=');
            if (eq == std::string::npos || eq == 0) return false;
            char* end = nullptr;
            const double value = std::strtod(assignment.c_str() + eq + 1, &end);
            if (end == assignment.c_str() + eq + 1 || *end) return false;
            o.sets.emplace_back(assignment.substr(0, eq), value);
            ++i;
        } else if (!a.empty() && a[0] != '-' && o.out.empty()) {
            o.out = a;
        } else {
            return false;
        }
    }
    return !o.out.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return usage();

    char folder_template[] = "/tmp/tolvanek-shot-XXXXXX";
    const char* folder = mkdtemp(folder_template);
    if (!folder) {
        std::perror("mkdtemp");
        return 1;
    }
    jsfx::set_gmem_folder(folder);
    jsfx::set_preset_folder(std::string(folder) + "/presets");

    int status = 0;
    {
        const jsfx::ProgramDescriptor& d = *TOLVANEK_Program::get_descriptor();
        if (!o.width) o.width = d.editor_width > 0 ? d.editor_width : 460;
        if (!o.height) o.height = d.editor_height > 0 ? d.editor_height : 690;
        jsfx::ProgramHost host(std::make_unique<TOLVANEK_Program>(), d);
        jsfx::GfxContext gfx;
        jsfx::Program& p = host.program();
        p.gfx = &gfx;
        p.gfx_hq = std::getenv("JSFX_GFX_EXACT") ? 0.0 : 1.0;
        host.set_rate(48000.0, 1024);
        host.run_init(false);
        std::vector<std::pair<double*, double>> sets;
        for (const auto& [name, value] : o.sets) {
            double* variable = p.find_var(name.c_str());
            if (!variable) {
                std::fprintf(stderr, "tolvanek-shot: no variable %s\n", name.c_str());
                status = 2;
            }
            sets.emplace_back(variable, value);
        }
        for (int f = 0; f < o.frames && status == 0; ++f) {
            for (const auto& [variable, value] : sets) *variable = value;
            p.mouse_x = o.mouse_x;
            p.mouse_y = o.mouse_y;
            p.mouse_cap = o.button;
            gfx.begin_frame(p, o.width, o.height, o.scale);
            p.run_gfx();
            gfx.flush_hq_batch();
        }
        if (status == 0 && !jsfx::write_png_file(gfx.framebuffer, o.out, true)) {
            std::fprintf(stderr, "tolvanek-shot: cannot write %s\n", o.out.c_str());
            status = 1;
        } else if (status == 0) {
            std::printf("%s: %dx%d after %d frame%s\n", o.out.c_str(), o.width, o.height, o.frames,
                        o.frames == 1 ? "" : "s");
        }
        p.gfx = nullptr;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
