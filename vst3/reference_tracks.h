// The two requests a script makes through variables that leave the plug-in: choosing reference tracks
// (audio files, or one folder of them) and opening the maker's web page.
#pragma once

#include <string>
#include <vector>

namespace jsfx::vst3 {

// The maker's web page.
inline constexpr char vendor_site_address[] = "https://www.quorvel.com/";

// The extension (from the last dot of the file name), lower-cased, is one of the audio files'.
bool is_audio_file(const std::string& path);

// A folder: its regular files (links followed, not recursive) that are audio files, sorted by byte
// order of the paths; anything else: the path itself when it is an audio file name. Errors give what
// was found so far.
std::vector<std::string> list_audio_files(const std::string& path);

// [UI thread, modal] Asks the user for audio files (or one folder when `folder`) with the desktop's
// chooser and answers the audio files chosen; empty when cancelled or no chooser is installed.
std::vector<std::string> choose_reference_tracks(bool folder);

// [UI thread] Opens the maker's web page in the default browser; failures are not reported.
void open_vendor_site();

}  // namespace jsfx::vst3
