#pragma once
#include <QList>
#include <QtGlobal>
#include <cstddef>

// Memory left alone for a few seconds can cost far more at its next touch than memory in use: on a virtual machine
// its pages are mapped again one by one (0.5 to 8 µs a page seen), besides the caches. Work that must answer at
// once reads the memory it will need ahead, between the events that need it; a byte of every page maps it.
namespace MemoryTouch {

constexpr std::size_t kPage = 4096;

inline void touch(const void* data, std::size_t bytes)
{
    if (!data || bytes == 0)
        return;
    const auto* byte = static_cast<const volatile unsigned char*>(data);
    for (std::size_t at = 0; at < bytes; at += kPage)
        (void)byte[at];
    (void)byte[bytes - 1];
}

// A list's items.
template <typename T>
void touch(const QList<T>& list)
{
    touch(list.constData(), std::size_t(list.size()) * sizeof(T));
}

// The room of a list kept empty between uses, written once as its next use writes it. A shared list is left as it is.
template <typename T>
void touchRoom(QList<T>& list)
{
    if (!list.isEmpty() || !list.isDetached() || list.capacity() == 0)
        return;
    list.resize(list.capacity());
    list.clear();
}

} // namespace MemoryTouch
