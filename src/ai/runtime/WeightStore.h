#pragma once

// The weights of a model folder: "model.safetensors", or the shards that
// "model.safetensors.index.json" lists (else every "model-*.safetensors"). A model family asks
// for each tensor by name, expected shape and whether it is required; every error names the
// tensor and its file.

#include "ai/runtime/SafeTensors.h"
#include "ai/runtime/WeightMatrix.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tanvo::runtime {

enum class Requirement { required, optional };

// Where the packed words of quantized matrices live while the model is loaded.
enum class WeightPlacement {
    // `resident` when the packed words fit in half of the memory available at load, else
    // `mapped` (TANVO_ENGINE_WEIGHTS=mapped or =resident in the environment decides instead).
    automatic,
    // Read in place from the mapped files (4 KiB pages of the page cache; the system may evict
    // them under memory pressure and read them again).
    mapped,
    // Copied into one anonymous region of 4 KiB pages, kept out of transparent huge pages (see
    // WeightStore::open), that the system does not evict; its packed words start on cache lines.
    resident,
};

class WeightStore {
public:
    // Throws EngineError (invalidModel) when no weights file is found or one is malformed.
    static std::unique_ptr<WeightStore> open(const std::string& folder,
                                             WeightPlacement placement = WeightPlacement::automatic);
    ~WeightStore();

    const TensorView* find(const std::string& name) const;
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    std::vector<std::string> names() const;
    // The file a tensor lives in (for messages).
    std::string fileOf(const std::string& name) const;

    // A float tensor (f32, f16 or bf16 on disk) of exactly `shape`, as f32. An optional tensor
    // that is absent answers an empty vector.
    std::vector<float> floats(const std::string& name, const std::vector<std::int64_t>& shape,
                              Requirement requirement = Requirement::required);
    // The weight of a linear layer or embedding `module` ("model.layers.0.mlp.up_proj"):
    // "<module>.weight" of rows x columns floats, or packed words with "<module>.scales" and
    // "<module>.biases" (bits and group size follow from their shapes). With `withBias`,
    // "<module>.bias" is read when present.
    WeightMatrix matrix(const std::string& module, int rows, int columns, Requirement requirement = Requirement::required,
                        bool withBias = false);

    // Gives the mapped pages of a tensor back to the system once its values were copied out
    // (floats, or a matrix quantized at load), so that a loaded model does not count its file in
    // the process's memory as well. Never call it for a quantized matrix read in place.
    void releasePages(const std::string& name);

    // Called with the fraction of weight bytes processed; returning false cancels the load.
    void setProgress(std::function<bool(double)> progress) { progress_ = std::move(progress); }
    std::size_t totalBytes() const { return totalBytes_; }
    // Whether quantized matrices are served from the resident copy (after `open`, this is the
    // placement that `automatic` chose; a region that could not be mapped falls back to the files).
    bool isResident() const { return residentCapacity_ > 0; }

private:
    void account(const TensorView& tensor, bool touchPages);
    // The packed words of `tensor` in the resident region, or nullptr when the store reads in place.
    const std::uint32_t* residentCopy(const TensorView& tensor);
    [[noreturn]] void fail(const std::string& name, const std::string& what) const;

    std::vector<std::unique_ptr<SafeTensorsFile>> files_;
    std::map<std::string, std::pair<const SafeTensorsFile*, const TensorView*>> index_;
    std::function<bool(double)> progress_;
    std::size_t totalBytes_ = 0;
    std::size_t processedBytes_ = 0;
    volatile std::uint8_t pageSink_ = 0;
    std::byte* resident_ = nullptr;  // anonymous mapping of residentCapacity_ bytes
    std::size_t residentCapacity_ = 0;
    std::size_t residentUsed_ = 0;
    std::map<const TensorView*, const std::uint32_t*> residentCopies_;
};

}  // namespace tanvo::runtime
