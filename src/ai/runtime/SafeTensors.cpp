/*
 * Maps a safetensors file into memory and turns its JSON header into a name-to-TensorView map, and
 * writes such files. The layout both sides share is an 8-byte header length, the header text, then
 * the tensor bytes, with offsets counted from the end of the header. Loading copies no tensor
 * bytes: each view points into the mapping, so views are valid only while their SafeTensorsFile
 * lives. The dtype table drives both directions, giving names to the writer and types and sizes to
 * the reader.
 */
#include "ai/runtime/SafeTensors.h"

#include "ai/runtime/EngineError.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace tanvo::runtime {

namespace {

struct DTypeRow {
    const char* name;
    DType type;
    std::size_t size;
};

// A dtype missing from this table is rejected on load. Each size must be above zero, because the
// loader takes an element size of 0 to mean that no row matched.
constexpr DTypeRow dtypeTable[] = {
    {"F32", DType::f32, 4},  {"F16", DType::f16, 2},   {"BF16", DType::bf16, 2},
    {"U32", DType::u32, 4},  {"I32", DType::i32, 4},   {"U8", DType::u8, 1},
    {"I8", DType::i8, 1},    {"I64", DType::i64, 8},   {"U16", DType::u16, 2},
    {"I16", DType::i16, 2},  {"F64", DType::f64, 8},   {"BOOL", DType::boolean, 1},
};

// Never returns, so the checks in the constructor can rely on the condition they tested once they
// go past it.
[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw EngineError(EngineError::Kind::invalidModel, "Malformed safetensors file " + path + ": " + what);
}

// Largest header accepted; real headers are a few megabytes at most.
constexpr std::uint64_t maximumHeaderBytes = 256ull << 20;

}  // namespace

std::size_t dtypeSize(DType type) {
    for (const auto& row : dtypeTable)
        if (row.type == type) return row.size;
    return 0;
}

const char* dtypeName(DType type) {
    for (const auto& row : dtypeTable)
        if (row.type == type) return row.name;
    return "?";
}

// An empty shape is a scalar and gives 1; a zero dimension gives 0.
std::int64_t TensorView::elementCount() const {
    std::int64_t count = 1;
    for (auto dimension : shape) count *= dimension;
    return count;
}

SafeTensorsFile::SafeTensorsFile(const std::string& path) : path_(path) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw EngineError(EngineError::Kind::invalidModel, "Cannot open weights file " + path + ": " + std::strerror(errno));
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        ::close(descriptor);
        fail(path, "cannot read its size");
    }
    size_ = std::size_t(status.st_size);
    // Besides rejecting tiny files, this keeps size_ - 8 from wrapping around in the unsigned
    // arithmetic further down.
    if (size_ < 8) {
        ::close(descriptor);
        fail(path, "the file is shorter than its 8-byte header length");
    }
    // The mapping stays valid after the descriptor is closed, so the descriptor need not be kept
    // as a member.
    mapping_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor, 0);
    ::close(descriptor);
    if (mapping_ == MAP_FAILED) {
        mapping_ = nullptr;
        fail(path, "cannot map it into memory");
    }
    auto* base = static_cast<const std::byte*>(mapping_);
    std::uint64_t headerLength = 0;
    std::memcpy(&headerLength, base, 8);  // little-endian on every machine the engine runs on
    // A destructor does not run for an object whose constructor throws, so the handler below has
    // to unmap the file itself before passing the error on. Any new check that can throw after the
    // mapping belongs inside this block.
    try {
        if (headerLength > maximumHeaderBytes || headerLength > size_ - 8)
            fail(path, "its header length (" + std::to_string(headerLength) + " bytes) runs past the end of the file (" +
                           std::to_string(size_) + " bytes)");
        const char* headerText = reinterpret_cast<const char*>(base + 8);
        // The last argument turns parse exceptions off: bad JSON comes back as a discarded value,
        // which the next check turns into an EngineError naming the file.
        nlohmann::json header = nlohmann::json::parse(headerText, headerText + headerLength, nullptr, false);
        if (header.is_discarded()) fail(path, "its header is not valid JSON");
        if (!header.is_object()) fail(path, "its header is not a JSON object");
        // Offsets in the header are relative to this point. With a 64-byte header, offset 0 is
        // byte 72 of the file.
        const std::byte* data = base + 8 + headerLength;
        std::uint64_t dataSize = size_ - 8 - headerLength;
        for (auto it = header.begin(); it != header.end(); ++it) {
            // This reserved key holds free-form information about the file, not a tensor, so it
            // would fail the checks below.
            if (it.key() == "__metadata__") continue;
            const std::string& name = it.key();
            const auto& entry = it.value();
            auto tensorFail = [&](const std::string& what) { fail(path, "tensor \"" + name + "\" " + what); };
            if (!entry.is_object()) tensorFail("is not described by an object");
            auto dtypeIt = entry.find("dtype");
            auto shapeIt = entry.find("shape");
            auto offsetsIt = entry.find("data_offsets");
            if (dtypeIt == entry.end() || !dtypeIt->is_string()) tensorFail("has no dtype");
            if (shapeIt == entry.end() || !shapeIt->is_array()) tensorFail("has no shape");
            if (offsetsIt == entry.end() || !offsetsIt->is_array() || offsetsIt->size() != 2)
                tensorFail("has no data_offsets pair");
            TensorView view;
            view.name = name;
            const std::string dtypeText = dtypeIt->get<std::string>();
            std::size_t elementSize = 0;
            for (const auto& row : dtypeTable)
                if (dtypeText == row.name) {
                    view.dtype = row.type;
                    elementSize = row.size;
                }
            if (elementSize == 0) tensorFail("has the unknown dtype \"" + dtypeText + "\"");
            std::uint64_t elements = 1;
            for (const auto& dimension : *shapeIt) {
                if (!dimension.is_number_integer() || dimension.get<std::int64_t>() < 0)
                    tensorFail("has a shape entry that is not a non-negative integer");
                auto value = std::uint64_t(dimension.get<std::int64_t>());
                // Dividing the limit instead of multiplying first keeps the test itself from
                // overflowing. With 2^40 elements so far and a dimension of 2^30, the limit is
                // 2^32, so the shape is refused. The zero test avoids dividing by zero.
                if (value != 0 && elements > (std::uint64_t(1) << 62) / value) tensorFail("has a shape too large to address");
                elements *= value;
                view.shape.push_back(std::int64_t(value));
            }
            const auto& begin = (*offsetsIt)[0];
            const auto& end = (*offsetsIt)[1];
            if (!begin.is_number_unsigned() && !(begin.is_number_integer() && begin.get<std::int64_t>() >= 0))
                tensorFail("has a data offset that is not a non-negative integer");
            if (!end.is_number_unsigned() && !(end.is_number_integer() && end.get<std::int64_t>() >= 0))
                tensorFail("has a data offset that is not a non-negative integer");
            auto first = begin.get<std::uint64_t>();
            auto last = end.get<std::uint64_t>();
            // Must come before the size comparison, since last - first is unsigned and would wrap
            // for a reversed range.
            if (first > last) tensorFail("has a data range that ends before it begins");
            if (last > dataSize)
                tensorFail("has data past the end of the file (byte " + std::to_string(last) + " of " +
                           std::to_string(dataSize) + "); the file may be truncated");
            // The range must match the shape exactly, not just be large enough. An F16 tensor of
            // shape [2, 3] needs 6 * 2 = 12 bytes, so offsets [24, 36] pass and [24, 40] fail.
            if (last - first != elements * elementSize)
                tensorFail("has " + std::to_string(last - first) + " bytes of data but its shape needs " +
                           std::to_string(elements * elementSize));
            view.data = data + first;
            view.byteCount = std::size_t(last - first);
            tensors_.emplace(name, std::move(view));
        }
    } catch (...) {
        ::munmap(mapping_, size_);
        mapping_ = nullptr;
        throw;
    }
}

SafeTensorsFile::~SafeTensorsFile() {
    if (mapping_) ::munmap(mapping_, size_);
}

// The pointer refers to the map's own entry and stays valid as long as this object; an unknown
// name gives null.
const TensorView* SafeTensorsFile::find(const std::string& name) const {
    auto it = tensors_.find(name);
    return it == tensors_.end() ? nullptr : &it->second;
}

void writeSafeTensors(const std::string& path, const std::vector<TensorData>& tensors) {
    nlohmann::json header = nlohmann::json::object();
    std::uint64_t offset = 0;
    // Offsets follow the order of the vector, and the bytes are written in that same order below.
    // Tensors of 12 and 8 bytes get [0, 12] and [12, 20]. Names must be distinct, as a repeated
    // one would replace the earlier header entry.
    for (const auto& tensor : tensors) {
        header[tensor.name] = {{"dtype", dtypeName(tensor.dtype)},
                               {"shape", tensor.shape},
                               {"data_offsets", {offset, offset + tensor.bytes.size()}}};
        offset += tensor.bytes.size();
    }
    // The header is padded with spaces, which JSON ignores, so that the data begins at a multiple
    // of 8. A 61-byte header grows to 64 and the data starts at byte 72. The padding counts in the
    // stored length.
    std::string text = header.dump();
    while (text.size() % 8 != 0) text.push_back(' ');
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw EngineError(EngineError::Kind::invalidArgument, "Cannot write " + path);
    std::uint64_t length = text.size();
    out.write(reinterpret_cast<const char*>(&length), 8);
    out.write(text.data(), std::streamsize(text.size()));
    for (const auto& tensor : tensors)
        out.write(reinterpret_cast<const char*>(tensor.bytes.data()), std::streamsize(tensor.bytes.size()));
    if (!out) throw EngineError(EngineError::Kind::invalidArgument, "Cannot write " + path);
}

}  // namespace tanvo::runtime
