// tolvanek-demo: builds TOLVANEK_Program through the program host, runs its init section at 48 kHz and
// prints what a host would see: the descriptor, the slider table, a few variable lookups, and a round
// trip of its shared-memory block through a temporary folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "effect/tolvanek_program.h"
#include "runtime/gmem.h"
#include "runtime/program_host.h"

// Two program instances live one after the other in separate scopes, and the order carries the
// demonstration. The first prints its tables, writes two shared-memory values and is destroyed;
// the second is built only then, so it can get those values only from the file left in between. It
// runs no init section, because it only reads the shared memory.
int main() {
    namespace fs = std::filesystem;
    // mkdtemp replaces the X's in place, so this must be a writable array; folder points into it
    // and stays valid until main returns.
    char folder_template[] = "/tmp/tolvanek-demo-XXXXXX";
    const char* folder = mkdtemp(folder_template);
    if (!folder) {
        std::perror("mkdtemp");
        return 1;
    }
    // Must come before the first host is built, so that the block is loaded from and saved to the
    // temporary folder.
    jsfx::set_gmem_folder(folder);

    const jsfx::ProgramDescriptor& d = *TOLVANEK_Program::get_descriptor();
    std::printf("%s: %d in, %d out, editor %dx%d at %d fps, shared memory \"%s\"\n", d.display_name, d.inputs,
                d.outputs, d.editor_width, d.editor_height, d.editor_fps, d.gmem_name);
    {
        jsfx::ProgramHost host(std::make_unique<TOLVANEK_Program>(), d);
        host.set_rate(48000.0, 1024);
        host.run_init(false);
        jsfx::Program& p = host.program();
        std::printf("init ran: srate %.0f, block %.0f, latency %.0f samples\n\n", p.srate, p.samplesblock,
                    p.pdc_delay);
        std::printf("%-4s %-22s %10s %10s %10s  %s\n", "id", "slider", "default", "min", "max", "options");
        for (int i = 0; i < d.slider_count; ++i) {
            const jsfx::SliderDescriptor& s = d.sliders[i];
            std::string options = s.option_names ? s.option_names : "";
            // Option names are separated by tabs, which would break the table's last column; a
            // slider without options prints an empty one.
            for (char& c : options)
                if (c == '\t') c = '|';
            std::printf("%-4d %-22s %10g %10g %10g  %s\n", s.number, s.label, p.slider_var(s.number), s.minimum,
                        s.maximum, options.c_str());
        }
        std::printf("\n");
        for (const char* name : {"a", "left.dpos", "right.tun_f", "zk_", "srate", "spl1", "slider18", "zk"})
            std::printf("find_var(%-12s) -> %s\n", name, p.find_var(name) ? "found" : "null");

        *jsfx::builtins::gmem(p, 1000) = 7343;
        *jsfx::builtins::gmem(p, 1001) = 1;
    }
    // Read only after the scope above has closed, since releasing the host writes the file;
    // file_size throws if it is missing.
    const std::string file = std::string(folder) + "/" + jsfx::gmem_file_name(d.gmem_name);
    std::printf("\nshared memory saved on release: %s (%ju bytes)\n", file.c_str(),
                static_cast<uintmax_t>(fs::file_size(file)));
    {
        // Expected output is 7343 and 1, the values stored by the first instance.
        jsfx::ProgramHost again(std::make_unique<TOLVANEK_Program>(), d);
        std::printf("reloaded by a new instance: value 1000 = %g, value 1001 = %g\n",
                    *jsfx::builtins::gmem(again.program(), 1000), *jsfx::builtins::gmem(again.program(), 1001));
    }
    fs::remove_all(folder);
    return 0;
}
