#pragma once
// A destination that only counts, so that fuzzed expansions cost no memory.
#include "platform/Streams.h"
#include <algorithm>

namespace glint {

class TCountingSink : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t count) override {
        if (count <= 0) return 0;
        pos_ += count;
        size_ = std::max(size_, pos_);
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? pos_ : size_;
        pos_ = std::max<int64_t>(0, base + offset);
        return pos_;
    }
    int64_t Size() override { return size_; }
    void SetSize(int64_t n) override {
        size_ = std::max<int64_t>(0, n);
        pos_ = std::min(pos_, size_);
    }

private:
    int64_t pos_ = 0;
    int64_t size_ = 0;
};

} // namespace glint
