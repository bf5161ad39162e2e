/*
 * Loads the Vorbis decoder library at run time, remembers whether that worked, and turns decoder
 * error codes into log text. The start step must run first: it sets the one flag that the loaded
 * query reads, and the forwarding functions at the end go through the same library object that it
 * loads.
 */
#include "audio/OggBinding.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include "platform/PlatformLibrary.h"

namespace {

// File-local state, grouped in a struct so that start and stop can reset it by assigning a fresh
// value.
struct oggBindingState {
  bool loaded = false;
};
oggBindingState g;

// libvorbisfile brings libvorbis and libogg with it.
platformLibrary vorbisFileLibrary{"libvorbisfile.so.3"};

}  // namespace

void OggBindingStart() {
  // Clears the result of an earlier run first, so a restart depends only on the load attempt
  // below.
  g = oggBindingState{};
  g.loaded = PlatformLibraryLoaded(vorbisFileLibrary);
}

// Resets only the flag and leaves the library object as it is; the loaded query then answers false
// until the next start.
void OggBindingStop() { g = oggBindingState{}; }

bool OggBindingLoaded() { return g.loaded; }

// Builds the text from the code alone, without touching the library, so it also works when loading
// failed. OV_EREAD, which is -128, gives a text ending in "Error = -128".
std::string OggErrorText(int code) {
  std::string number = std::to_string(code);
  switch (code) {
    case OV_ENOSEEK: return "Bitstream is not seekable.  Error = " + number;
    case OV_EBADLINK:
      return "Invalid stream section supplied to libvorbisfile, or the requested link is corrupt.  Error = " + number;
    case OV_EINVAL:
      return "Invalid argument value; possibly called with an OggVorbis_File structure that isn't open.  Error = " +
             number;
    case OV_EFAULT: return "Internal logic fault; indicates a bug or heap/stack corruption.  Error = " + number;
    case OV_EREAD: return "A read from media returned an error.  Error = " + number;
    case OV_HOLE:
      return "Interruption in the data (e.g. garbage between pages, loss of sync followed by recapture, or a corrupt "
             "page).  Error = " +
             number;
    // Zero and positive values have no case of their own, so they end up here too: 0 gives a text
    // ending in "error 0.".
    default: return "Unrecgoznied Ogg Vorbis error " + number + ".";
  }
}

// The decoder functions the audio module calls, forwarding to the library;
// they are called only once the start step has found it.
// clang-format off
HL_LIBRARY_VALUE(vorbisFileLibrary, OV_EREAD, int, ov_open_callbacks,
                 (void* source, OggVorbis_File* file, const char* initial, long initialBytes, ov_callbacks callbacks),
                 (source, file, initial, initialBytes, callbacks))
HL_LIBRARY_VALUE(vorbisFileLibrary, 0, int, ov_clear, (OggVorbis_File * file), (file))
HL_LIBRARY_VALUE(vorbisFileLibrary, nullptr, vorbis_info*, ov_info, (OggVorbis_File * file, int link), (file, link))
HL_LIBRARY_VALUE(vorbisFileLibrary, OV_EREAD, int, ov_pcm_seek, (OggVorbis_File * file, ogg_int64_t position),
                 (file, position))
HL_LIBRARY_VALUE(vorbisFileLibrary, OV_EREAD, long, ov_read,
                 (OggVorbis_File * file, char* buffer, int length, int bigEndian, int word, int isSigned, int* section),
                 (file, buffer, length, bigEndian, word, isSigned, section))
// clang-format on
