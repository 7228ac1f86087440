#include "platform/pictures/packbits.h"

#include <cstring>

namespace qb::pict {

long UnpackBits(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, int unit)
{
    if (unit != 1 && unit != 2)
        return -1;
    size_t ip = 0, op = 0;
    while (op < outSize) {
        if (ip >= inSize)
            return -1;
        int8_t flag = int8_t(in[ip++]);
        if (flag == -128)
            continue; // no-op marker
        if (flag >= 0) {
            size_t n = (size_t(flag) + 1) * unit;
            if (n > inSize - ip || n > outSize - op)
                return -1;
            std::memcpy(out + op, in + ip, n);
            ip += n;
            op += n;
        } else {
            size_t count = size_t(1 - flag);
            if (size_t(unit) > inSize - ip || count * unit > outSize - op)
                return -1;
            for (size_t i = 0; i < count; ++i)
                for (int b = 0; b < unit; ++b)
                    out[op++] = in[ip + b];
            ip += unit;
        }
    }
    return long(ip);
}

void PackBits(const uint8_t* in, size_t size, std::vector<uint8_t>& out, int unit)
{
    if (unit != 1 && unit != 2)
        return;
    size_t units = size / unit;
    auto same = [&](size_t a, size_t b) { return std::memcmp(in + a * unit, in + b * unit, unit) == 0; };
    size_t i = 0;
    while (i < units) {
        // A run of at least 2 equal units is worth a repeat record (3 for single bytes would
        // pack slightly better, but 2 keeps literal records from splitting pixel pairs).
        size_t run = 1;
        while (i + run < units && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2) {
            out.push_back(uint8_t(int8_t(1 - int(run))));
            out.insert(out.end(), in + i * unit, in + (i + 1) * unit);
            i += run;
            continue;
        }
        // Literal: gather units until the next run of two or the 128-unit limit.
        size_t start = i;
        while (i < units && i - start < 128) {
            if (i + 1 < units && same(i, i + 1))
                break;
            ++i;
        }
        out.push_back(uint8_t(i - start - 1));
        out.insert(out.end(), in + start * unit, in + i * unit);
    }
}

} // namespace qb::pict
