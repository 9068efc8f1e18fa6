#pragma once
#include <string>
#include <string_view>

namespace platform {

// A file that lives in memory only, for a library that reads by file name what the
// program holds in memory: its bytes are never written to a disk, and it is gone
// when the object goes. On a system without such files isOpen() is false.
class MemoryFile {
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Appends the bytes; false when they could not all be written.
    bool append(std::string_view bytes);
    // A name by which this process opens the file from its start.
    std::string name() const;
    // Whether the file opens by that name here (a system without /proc mounted has no such
    // names).
    bool opensByName() const;

private:
    int m_fd = -1;
};

} // namespace platform
