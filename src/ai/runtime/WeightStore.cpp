#include "ai/runtime/WeightStore.h"

#include "ai/runtime/EngineError.h"
#include "ai/runtime/HalfFloat.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

namespace tanvo::runtime {

namespace fs = std::filesystem;

namespace {

std::string shapeText(const std::vector<std::int64_t>& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) text += (i ? ", " : "") + std::to_string(shape[i]);
    return text + "]";
}

std::vector<std::string> shardNames(const fs::path& folder) {
    fs::path single = folder / "model.safetensors";
    if (fs::exists(single)) return {single.string()};
    fs::path indexPath = folder / "model.safetensors.index.json";
    if (fs::exists(indexPath)) {
        std::ifstream in(indexPath);
        std::stringstream buffer;
        buffer << in.rdbuf();
        auto index = nlohmann::json::parse(buffer.str(), nullptr, false);
        auto fail = [&](const std::string& what) {
            throw EngineError(EngineError::Kind::invalidModel, "Invalid weights index " + indexPath.string() + ": " + what);
        };
        if (index.is_discarded() || !index.is_object()) fail("not a JSON object");
        auto map = index.find("weight_map");
        if (map == index.end() || !map->is_object()) fail("no \"weight_map\" object");
        std::set<std::string> files;
        for (auto it = map->begin(); it != map->end(); ++it) {
            if (!it->is_string()) fail("the entry of \"" + it.key() + "\" is not a file name");
            std::string file = it->get<std::string>();
            if (file.find('/') != std::string::npos || file.find("..") != std::string::npos)
                fail("the shard name \"" + file + "\" leaves the model folder");
            files.insert(file);
        }
        std::vector<std::string> paths;
        for (const auto& file : files) {
            fs::path shard = folder / file;
            if (!fs::exists(shard)) fail("it lists the shard " + file + ", which is missing");
            paths.push_back(shard.string());
        }
        return paths;
    }
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (name.find("model-") != std::string::npos && name.size() > 12 && name.ends_with(".safetensors"))
            paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Packed words start on cache-line boundaries in the resident region.
constexpr std::size_t residentAlignment = 64;
// The region's size and the parallel copy's slices are whole multiples of this.
constexpr std::size_t sliceBytes = std::size_t(2) << 20;

std::size_t alignUp(std::size_t value, std::size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// MemAvailable of /proc/meminfo in bytes, 0 when unknown.
std::size_t availableMemory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::size_t kilobytes = 0;
    std::string unit;
    while (in >> key >> kilobytes >> unit)
        if (key == "MemAvailable:") return kilobytes * 1024;
    return 0;
}

// Copies large tensors on several threads: the copy faults in the mapped file's pages and the
// region's, which one thread does at only a few GB/s.
void copyInParallel(std::byte* target, const std::byte* source, std::size_t bytes) {
    constexpr std::size_t bytesPerThread = std::size_t(32) << 20;
    const std::size_t threads =
        std::min<std::size_t>({bytes / bytesPerThread, std::max(1u, std::thread::hardware_concurrency()), 16});
    if (threads <= 1) {
        std::memcpy(target, source, bytes);
        return;
    }
    const std::size_t slice = alignUp((bytes + threads - 1) / threads, sliceBytes);
    std::vector<std::thread> workers;
    for (std::size_t begin = slice; begin < bytes; begin += slice)
        workers.emplace_back([=] { std::memcpy(target + begin, source + begin, std::min(slice, bytes - begin)); });
    std::memcpy(target, source, std::min(slice, bytes));
    for (auto& worker : workers) worker.join();
}

}  // namespace

WeightStore::~WeightStore() {
    if (resident_) ::munmap(resident_, residentCapacity_);
}

std::unique_ptr<WeightStore> WeightStore::open(const std::string& folder, WeightPlacement placement) {
    auto paths = shardNames(folder);
    if (paths.empty())
        throw EngineError(EngineError::Kind::invalidModel, "No weights (model.safetensors) in the model folder " + folder);
    auto store = std::unique_ptr<WeightStore>(new WeightStore);
    for (const auto& path : paths) {
        store->files_.push_back(std::make_unique<SafeTensorsFile>(path));
        const auto* file = store->files_.back().get();
        for (const auto& [name, view] : file->tensors()) {
            if (!store->index_.emplace(name, std::make_pair(file, &view)).second)
                throw EngineError(EngineError::Kind::invalidModel,
                                  "The tensor \"" + name + "\" appears twice among the weights of " + folder);
            store->totalBytes_ += view.byteCount;
        }
    }
    // The packed words of every quantized matrix: U32 "<module>.weight" beside "<module>.scales".
    std::size_t packedBytes = 0;
    for (const auto& [name, entry] : store->index_) {
        const TensorView& view = *entry.second;
        if (view.dtype != DType::u32 || !name.ends_with(".weight")) continue;
        if (store->index_.count(name.substr(0, name.size() - 7) + ".scales"))
            packedBytes += alignUp(view.byteCount, residentAlignment);
    }
    // TANVO_ENGINE_WEIGHTS=mapped or =resident in the environment overrides the automatic choice.
    if (const char* forced = std::getenv("TANVO_ENGINE_WEIGHTS"); forced && placement == WeightPlacement::automatic) {
        if (std::strcmp(forced, "mapped") == 0) placement = WeightPlacement::mapped;
        if (std::strcmp(forced, "resident") == 0) placement = WeightPlacement::resident;
    }
    if (placement == WeightPlacement::automatic) {
        const std::size_t available = availableMemory();
        placement = available > 0 && packedBytes <= available / 2 ? WeightPlacement::resident : WeightPlacement::mapped;
    }
    if (placement == WeightPlacement::resident && packedBytes > 0) {
        const std::size_t capacity = alignUp(packedBytes, sliceBytes);
        void* region = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region != MAP_FAILED) {
            // 4 KiB pages even where the system would give transparent huge pages. The threads of
            // a decode job stream neighbouring runs of rows at once; on 2 MiB pages those runs lie
            // in one physically contiguous stretch, and on a Zen 2 machine the matrix-vector jobs
            // of a layer then streamed at about two thirds of the rate they reach on the scattered
            // frames of 4 KiB pages, at 8 and at 15 threads (decode about 1.3 times as fast on
            // 4 KiB pages). At 4 threads, where each core's own reads rather than the memory set
            // the pace, huge pages were about a tenth faster.
            ::madvise(region, capacity, MADV_NOHUGEPAGE);
            store->resident_ = static_cast<std::byte*>(region);
            store->residentCapacity_ = capacity;
        }
    }
    return store;
}

const std::uint32_t* WeightStore::residentCopy(const TensorView& tensor) {
    if (!resident_) return nullptr;
    // A matrix asked for twice (a tied embedding and output head) shares one copy.
    if (auto known = residentCopies_.find(&tensor); known != residentCopies_.end()) return known->second;
    // Every quantized tensor was counted at open, so this holds unless a caller asks for a
    // tensor that open did not count as quantized; that one is read in place.
    const std::size_t bytes = alignUp(tensor.byteCount, residentAlignment);
    if (residentUsed_ + bytes > residentCapacity_) return nullptr;
    std::byte* target = resident_ + residentUsed_;
    copyInParallel(target, tensor.data, tensor.byteCount);
    residentUsed_ += bytes;
    // The mapped pages are not needed any more: dropping them keeps the model from counting twice
    // in the process's memory. (A later read of the mapping would only read the file again.)
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const auto start = alignUp(reinterpret_cast<std::uintptr_t>(tensor.data), page);
    const auto end = (reinterpret_cast<std::uintptr_t>(tensor.data) + tensor.byteCount) / page * page;
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
    const auto* words = reinterpret_cast<const std::uint32_t*>(target);
    residentCopies_.emplace(&tensor, words);
    return words;
}

void WeightStore::releasePages(const std::string& name) {
    const TensorView* tensor = find(name);
    if (!tensor || tensor->byteCount == 0) return;
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const auto start = alignUp(reinterpret_cast<std::uintptr_t>(tensor->data), page);
    const auto end = (reinterpret_cast<std::uintptr_t>(tensor->data) + tensor->byteCount) / page * page;
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

const TensorView* WeightStore::find(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : it->second.second;
}

std::vector<std::string> WeightStore::names() const {
    std::vector<std::string> result;
    for (const auto& [name, entry] : index_) result.push_back(name);
    return result;
}

std::string WeightStore::fileOf(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? std::string() : it->second.first->path();
}

void WeightStore::fail(const std::string& name, const std::string& what) const {
    std::string file = fileOf(name);
    throw EngineError(EngineError::Kind::invalidModel,
                      "Tensor \"" + name + "\"" + (file.empty() ? std::string() : " in " + file) + " " + what);
}

void WeightStore::account(const TensorView& tensor, bool touchPages) {
    if (touchPages) {
        // Reading one byte per page brings the mapped weights into memory now, so the load
        // reports real progress and the first token does not wait for the disk.
        const auto* bytes = reinterpret_cast<const volatile std::uint8_t*>(tensor.data);
        std::uint8_t folded = 0;
        for (std::size_t offset = 0; offset < tensor.byteCount; offset += 4096) folded = std::uint8_t(folded ^ bytes[offset]);
        pageSink_ = std::uint8_t(pageSink_ ^ folded);
    }
    processedBytes_ += tensor.byteCount;
    if (progress_ && totalBytes_ > 0 &&
        !progress_(std::min(1.0, double(processedBytes_) / double(totalBytes_))))
        throw EngineError(EngineError::Kind::cancelled, "Model loading was cancelled");
}

std::vector<float> WeightStore::floats(const std::string& name, const std::vector<std::int64_t>& shape,
                                       Requirement requirement) {
    const TensorView* tensor = find(name);
    if (!tensor) {
        if (requirement == Requirement::optional) return {};
        throw EngineError(EngineError::Kind::invalidModel, "Missing tensor \"" + name + "\" in the model weights");
    }
    if (tensor->shape != shape) fail(name, "has shape " + shapeText(tensor->shape) + ", expected " + shapeText(shape));
    std::vector<float> values(std::size_t(tensor->elementCount()));
    switch (tensor->dtype) {
    case DType::f32:
        std::memcpy(values.data(), tensor->data, values.size() * 4);
        break;
    case DType::bf16:
    case DType::f16:
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::uint16_t raw;
            std::memcpy(&raw, tensor->data + i * 2, 2);
            values[i] = tensor->dtype == DType::bf16 ? bfloat16ToFloat(raw) : halfToFloat(raw);
        }
        break;
    default:
        fail(name, std::string("has dtype ") + dtypeName(tensor->dtype) + ", expected F32, F16 or BF16");
    }
    account(*tensor, false);
    return values;
}

WeightMatrix WeightStore::matrix(const std::string& module, int rows, int columns, Requirement requirement,
                                 bool withBias) {
    WeightMatrix result;
    result.rows = rows;
    result.columns = columns;
    const std::string weightName = module + ".weight";
    const TensorView* weight = find(weightName);
    if (!weight) {
        if (requirement == Requirement::optional) {
            result.rows = result.columns = 0;
            return result;
        }
        throw EngineError(EngineError::Kind::invalidModel, "Missing tensor \"" + weightName + "\" in the model weights");
    }
    const TensorView* scales = find(module + ".scales");
    if (scales) {
        const TensorView* biases = find(module + ".biases");
        if (!biases) fail(module + ".scales", "has no matching \"" + module + ".biases\"");
        if (weight->dtype != DType::u32) fail(weightName, "is quantized but not stored as U32 words");
        if (weight->shape.size() != 2 || weight->shape[0] != rows)
            fail(weightName, "has shape " + shapeText(weight->shape) + ", expected " + std::to_string(rows) + " rows");
        if (scales->shape.size() != 2 || scales->shape[0] != rows || scales->shape[1] <= 0)
            fail(module + ".scales", "has shape " + shapeText(scales->shape) + ", expected " + std::to_string(rows) + " rows");
        if (biases->shape != scales->shape)
            fail(module + ".biases", "has shape " + shapeText(biases->shape) + ", unlike its scales " + shapeText(scales->shape));
        const std::int64_t words = weight->shape[1];
        QuantizationScheme scheme;
        if ((words * 32) % columns != 0 || columns % scales->shape[1] != 0)
            fail(weightName, "has " + std::to_string(words) + " words and " + std::to_string(scales->shape[1]) +
                                 " groups per row, which fit no bit width for " + std::to_string(columns) + " columns");
        scheme.bits = int(words * 32 / columns);
        scheme.groupSize = int(columns / scales->shape[1]);
        if (!isSupportedScheme(scheme, columns))
            fail(weightName, "uses " + std::to_string(scheme.bits) + "-bit values in groups of " +
                                 std::to_string(scheme.groupSize) + ", which the engine does not support");
        auto scaleValues = floats(module + ".scales", scales->shape);
        auto biasValues = floats(module + ".biases", biases->shape);
        auto& q = result.quantized;
        q.rows = rows;
        q.columns = columns;
        q.scheme = scheme;
        q.scaleBias.resize(scaleValues.size() * 2);
        for (std::size_t i = 0; i < scaleValues.size(); ++i) q.setScaleBias(i, scaleValues[i], biasValues[i]);
        // The copy reads every page of the mapping, as the page touch of the in-place case does.
        const std::uint32_t* copy = residentCopy(*weight);
        q.packed = copy ? copy : reinterpret_cast<const std::uint32_t*>(weight->data);
        account(*weight, copy == nullptr);
    } else {
        result.dense = floats(weightName, {rows, columns});
    }
    if (withBias) result.bias = floats(module + ".bias", {rows}, Requirement::optional);
    return result;
}

}  // namespace tanvo::runtime
