#pragma once

#include <QtGlobal>

#include <cstddef>

// SipHash-2-4: a keyed function whose values cannot be told from random without the key.
struct SipHashKey {
    quint64 k0 = 0;
    quint64 k1 = 0;
};

quint64 SipHash24(const SipHashKey& key, const void* data, std::size_t size);
