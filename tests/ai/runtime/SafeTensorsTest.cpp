// The safetensors reader on good and malformed files: every fault gives an EngineError naming
// the file, never a crash. To add a fault, add a row to `faults` with the bytes that show it.

#include "TokenizerFixtures.h"

#include "ai/runtime/EngineError.h"
#include "ai/runtime/SafeTensors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace tanvo::runtime;

namespace {

std::string temporaryFile(const std::string& name) {
    static const auto folder = tanvo::runtime::test::temporaryFolder("safetensors");
    return (folder / name).string();
}

void writeRaw(const std::string& path, const std::string& header, std::size_t dataBytes, bool lieAboutLength = false,
              std::uint64_t claimedLength = 0) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::uint64_t length = lieAboutLength ? claimedLength : header.size();
    out.write(reinterpret_cast<const char*>(&length), 8);
    out.write(header.data(), std::streamsize(header.size()));
    std::string data(dataBytes, '\0');
    out.write(data.data(), std::streamsize(data.size()));
}

}  // namespace

TEST(SafeTensors, WrittenTensorsReadBack) {
    std::string path = temporaryFile("good.safetensors");
    std::vector<std::byte> bytes(6 * 4);
    float values[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(bytes.data(), values, sizeof values);
    writeSafeTensors(path, {{"a.weight", DType::f32, {2, 3}, bytes}, {"b", DType::u8, {3}, std::vector<std::byte>(3)}});
    SafeTensorsFile file(path);
    ASSERT_NE(file.find("a.weight"), nullptr);
    EXPECT_EQ(file.find("a.weight")->shape, (std::vector<std::int64_t>{2, 3}));
    float read[6];
    std::memcpy(read, file.find("a.weight")->data, sizeof read);
    EXPECT_EQ(read[5], 6.0f);
    EXPECT_EQ(file.find("b")->byteCount, 3u);
    EXPECT_EQ(file.find("missing"), nullptr);
}

TEST(SafeTensors, MalformedFilesGiveErrorsNamingTheFile) {
    struct Fault {
        const char* name;
        std::string header;
        std::size_t dataBytes;
        bool lie;
        std::uint64_t claimed;
        const char* expectedText;
    };
    const Fault faults[] = {
        {"header length past the end", "{}", 0, true, 1000, "runs past the end"},
        {"header not JSON", "{not json", 0, false, 0, "not valid JSON"},
        {"header not an object", "[1,2]", 0, false, 0, "not a JSON object"},
        {"unknown dtype", R"({"t":{"dtype":"Q9","shape":[1],"data_offsets":[0,1]}})", 1, false, 0, "unknown dtype"},
        {"shape and bytes disagree", R"({"t":{"dtype":"F32","shape":[2,2],"data_offsets":[0,8]}})", 8, false, 0,
         "shape needs 16"},
        {"data past the end (truncated)", R"({"t":{"dtype":"F32","shape":[4],"data_offsets":[0,16]}})", 8, false, 0,
         "truncated"},
        {"reversed range", R"({"t":{"dtype":"U8","shape":[0],"data_offsets":[4,0]}})", 8, false, 0, "ends before"},
        {"negative dimension", R"({"t":{"dtype":"U8","shape":[-1],"data_offsets":[0,0]}})", 0, false, 0,
         "non-negative integer"},
        {"missing offsets", R"({"t":{"dtype":"U8","shape":[1]}})", 1, false, 0, "data_offsets"},
        {"huge shape", R"({"t":{"dtype":"F32","shape":[4611686018427387904,4],"data_offsets":[0,0]}})", 0, false, 0,
         "too large"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        std::string path = temporaryFile("bad.safetensors");
        writeRaw(path, fault.header, fault.dataBytes, fault.lie, fault.claimed);
        try {
            SafeTensorsFile file(path);
            ADD_FAILURE() << "no error";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.kind(), EngineError::Kind::invalidModel);
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(fault.expectedText), std::string::npos) << error.what();
        }
    }
}

TEST(SafeTensors, ShortAndMissingFilesFail) {
    std::string path = temporaryFile("short.safetensors");
    std::ofstream(path, std::ios::binary) << "abc";
    EXPECT_THROW(SafeTensorsFile{path}, EngineError);
    EXPECT_THROW(SafeTensorsFile{temporaryFile("absent.safetensors")}, EngineError);
}
