#pragma once

// One safetensors file, mapped read-only. The header is checked completely when the file opens
// (dtypes known, shapes consistent with the byte ranges, ranges inside the file), so that a
// malformed or truncated file fails with a message naming it instead of crashing later.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tanvo::runtime {

enum class DType { f32, f16, bf16, u32, i32, u8, i8, i64, u16, i16, f64, boolean };

std::size_t dtypeSize(DType type);
const char* dtypeName(DType type);

struct TensorView {
    std::string name;
    DType dtype = DType::f32;
    std::vector<std::int64_t> shape;
    const std::byte* data = nullptr;
    std::size_t byteCount = 0;
    std::int64_t elementCount() const;
};

class SafeTensorsFile {
public:
    // Throws EngineError (invalidModel) naming `path` for every fault of the file.
    explicit SafeTensorsFile(const std::string& path);
    ~SafeTensorsFile();
    SafeTensorsFile(const SafeTensorsFile&) = delete;
    SafeTensorsFile& operator=(const SafeTensorsFile&) = delete;

    const std::string& path() const { return path_; }
    const std::map<std::string, TensorView>& tensors() const { return tensors_; }
    const TensorView* find(const std::string& name) const;
    std::size_t fileSize() const { return size_; }

private:
    std::string path_;
    void* mapping_ = nullptr;
    std::size_t size_ = 0;
    std::map<std::string, TensorView> tensors_;
};

// Writes a safetensors file (tests and benchmarks make their model folders with it).
struct TensorData {
    std::string name;
    DType dtype;
    std::vector<std::int64_t> shape;
    std::vector<std::byte> bytes;
};
void writeSafeTensors(const std::string& path, const std::vector<TensorData>& tensors);

}  // namespace tanvo::runtime
