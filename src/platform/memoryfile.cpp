/*
 * Wraps one memfd descriptor: the constructor creates it, append() writes on from where the last
 * write ended, and the destructor closes it. A failed creation leaves m_fd at -1, which append()
 * and opensByName() check first.
 */
#include "platform/memoryfile.h"

#include <cerrno>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

MemoryFile::MemoryFile() : m_fd(memfd_create("vantrel-part", MFD_CLOEXEC)) {}

MemoryFile::~MemoryFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool MemoryFile::append(std::string_view bytes)
{
    if (m_fd < 0)
        return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
        // A signal came before any byte was taken, so the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // A write may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

std::string MemoryFile::name() const
{
    return "/proc/self/fd/" + std::to_string(m_fd);
}

bool MemoryFile::opensByName() const
{
    if (m_fd < 0)
        return false;
    std::FILE *file = std::fopen(name().c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

} // namespace platform
