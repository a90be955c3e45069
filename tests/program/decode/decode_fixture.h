// A fresh, zeroed context record and window for the decoder, with packed data fed from memory:
// inBuf is prefilled and inPos is 0, so no file is read as long as the data fits in 4096 bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/context.h"
#include "engine/member_header.h"

namespace decode_test {

class DecodeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        record_ = std::make_unique<SfxContext>();
        window_.assign(WINDOW_SIZE, 0);
        record_->window = window_.data();
        record_->archiveFile = NO_FILE;
        record_->outFile = NO_FILE;
        ctx = record_.get();
    }
    void TearDown() override { ctx = nullptr; }

    // The member's packed bytes, taken from inBuf; packedLeft counts them.
    void Feed(const std::string& packed) {
        ASSERT_LE(packed.size(), IN_BUF_SIZE);
        std::memcpy(ctx->inBuf, packed.data(), packed.size());
        ctx->inPos = 0;
        ctx->packedLeft = static_cast<u32>(packed.size());
    }

    // A member header in ctx->header with the method character and the sizes.
    void SetHeader(char method, u32 packedSize, u32 unpackedSize) {
        std::memcpy(ctx->header + HDR_METHOD, "-lh?-", 5);
        ctx->header[HDR_METHOD_CHAR] = static_cast<u8>(method);
        for (int i = 0; i < 4; ++i) {
            ctx->header[HDR_PACKED_SIZE + i] = static_cast<u8>(packedSize >> (8 * i));
            ctx->header[HDR_UNPACKED_SIZE + i] = static_cast<u8>(unpackedSize >> (8 * i));
        }
    }

    // Sets up a compressed member fed from memory, ready for DecodeMember.
    void CompressedMember(char method, const std::string& packed, u32 unpackedSize) {
        SetHeader(method, static_cast<u32>(packed.size()), unpackedSize);
        Feed(packed);
    }

    std::string WindowBytes(u32 from, u32 count) const {
        return std::string(reinterpret_cast<const char*>(window_.data()) + from, count);
    }

  private:
    std::unique_ptr<SfxContext> record_;
    std::vector<u8> window_;
};

} // namespace decode_test
