// Small files of settings and texts that the C library reads line by line.
#pragma once

#include <cstdio>
#include <string>

namespace plat {

// Opens the file for reading only when it is an ordinary file: null for a
// named pipe, a device, a folder or a missing file. Nothing else is opened,
// so the open never waits for a writer and no device gives bytes without
// end; the caller closes the stream with fclose.
std::FILE* OpenOrdinaryFileToRead(const std::string& nativePath);

}  // namespace plat
