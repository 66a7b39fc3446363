// The safetensors reader on good and malformed files: every fault gives an EngineError naming
// the file, never a crash. To add a fault, add a row to `faults` with the bytes that show it.
// Also where the weight store keeps the packed words of quantized matrices.

#include "TinyModelWriter.h"
#include "TokenizerFixtures.h"

#include "ai/runtime/EngineError.h"
#include "ai/runtime/SafeTensors.h"
#include "ai/runtime/WeightStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>

using namespace tanvo::runtime;

namespace {

// The same name gives the same path on each call, so a test that writes a name again replaces the
// earlier file.
std::string temporaryFile(const std::string& name) {
    // Static, so the folder is made on the first call and shared by the tests that use this
    // helper.
    static const auto folder = tanvo::runtime::test::temporaryFolder("safetensors");
    return (folder / name).string();
}

// Lays out a safetensors file by hand: eight bytes of header length, the header text, then zero
// bytes as data. With lieAboutLength set, the length field holds claimedLength while the header
// itself stays as given. Nothing is checked here, so malformed content reaches the reader intact.
void writeRaw(const std::string& path, const std::string& header, std::size_t dataBytes, bool lieAboutLength = false,
              std::uint64_t claimedLength = 0) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::uint64_t length = lieAboutLength ? claimedLength : header.size();
    // The format stores the length as little-endian; the number goes out in host order, so this
    // relies on a little-endian machine.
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
    // Byte counts have to agree with the shapes: 2 x 3 floats take 24 bytes, three u8 values take
    // 3.
    writeSafeTensors(path, {{"a.weight", DType::f32, {2, 3}, bytes}, {"b", DType::u8, {3}, std::vector<std::byte>(3)}});
    SafeTensorsFile file(path);
    // Fatal on null, because the next lines dereference the result.
    ASSERT_NE(file.find("a.weight"), nullptr);
    EXPECT_EQ(file.find("a.weight")->shape, (std::vector<std::int64_t>{2, 3}));
    float read[6];
    // Copying the bytes out avoids assuming that the tensor data is aligned for float.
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
        // A fragment that the error message must contain, so a row can't pass by failing for some
        // other reason.
        const char* expectedText;
    };
    // Each row is meant to trip one check. The 2 x 2 F32 tensor needs 16 bytes but its offsets
    // span 8. In the huge shape, 2^62 times 4 is 2^64, which wraps to 0 in 64 bits and would then
    // agree with the empty range [0,0], so the reader has to notice the overflow itself.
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
        // Truncates the file left by the previous row.
        writeRaw(path, fault.header, fault.dataBytes, fault.lie, fault.claimed);
        try {
            SafeTensorsFile file(path);
            // Records the failure without throwing, so the remaining rows still run.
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
    // Three bytes can't even hold the eight-byte length field. The temporary stream closes at the
    // end of this statement, so the bytes are on file before the reader opens it.
    std::ofstream(path, std::ios::binary) << "abc";
    // Braces matter: with parentheses the statement would declare a variable named path instead of
    // opening the file.
    EXPECT_THROW(SafeTensorsFile{path}, EngineError);
    EXPECT_THROW(SafeTensorsFile{temporaryFile("absent.safetensors")}, EngineError);
}

// Quantized matrices served from the resident copy hold the same words as the file, a matrix
// asked for twice shares one copy, and in-place reading points into the mapped file.
TEST(WeightStore, ResidentAndMappedPlacementsServeTheSameWords) {
    const auto folder = tanvo::runtime::test::temporaryFolder("placement");
    tanvo::runtime::test::TinyModelWriter writer(3, /*quantized=*/true);
    writer.linear("first", "first", 8, 64);
    writer.linear("second", "second", 3, 96);
    writer.writeWeights(folder);
    auto mapped = WeightStore::open(folder.string(), WeightPlacement::mapped);
    auto resident = WeightStore::open(folder.string(), WeightPlacement::resident);
    EXPECT_FALSE(mapped->isResident());
    // Fatal, since the checks on copied words below mean nothing if this store reads in place.
    ASSERT_TRUE(resident->isResident());
    // Rows and columns repeat the sizes given to the writer above.
    for (auto [module, rows, columns] : {std::tuple{"first", 8, 64}, std::tuple{"second", 3, 96}}) {
        SCOPED_TRACE(module);
        const std::string weightName = std::string(module) + ".weight";
        WeightMatrix inPlace = mapped->matrix(module, rows, columns);
        WeightMatrix copied = resident->matrix(module, rows, columns);
        // find still points at the file's bytes in a resident store, which gives the copy
        // something to be compared with.
        const auto* fileWords = reinterpret_cast<const std::uint32_t*>(resident->find(weightName)->data);
        // Compared with this store's own view of the file, as the two stores are opened separately
        // and their addresses may differ.
        EXPECT_EQ(inPlace.quantized.packed, reinterpret_cast<const std::uint32_t*>(mapped->find(weightName)->data));
        EXPECT_NE(copied.quantized.packed, fileWords);
        // The copy must start on a 64-byte boundary.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copied.quantized.packed) % 64, 0u);
        // Packed words are 32 bits wide, hence the factor 4 in the byte comparison.
        const std::size_t words = std::size_t(rows) * copied.quantized.wordsPerRow();
        EXPECT_EQ(std::memcmp(copied.quantized.packed, fileWords, words * 4), 0);
        EXPECT_EQ(copied.quantized.scaleBias, inPlace.quantized.scaleBias);
        EXPECT_EQ(resident->matrix(module, rows, columns).quantized.packed, copied.quantized.packed);
    }
}
