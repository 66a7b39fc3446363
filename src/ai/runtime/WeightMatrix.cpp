#include "ai/runtime/WeightMatrix.h"

#include "ai/runtime/Kernels.h"
#include "ai/runtime/Ops.h"
#include "ai/runtime/SharedParts.h"
#include "ai/runtime/StepProfile.h"
#include "ai/runtime/ThreadPool.h"

#include <cblas.h>
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <thread>
#include <unordered_map>
#include <utility>

namespace tanvo::runtime {

std::size_t WeightMatrix::byteCount() const {
    if (isQuantized())
        return std::size_t(rows) * quantized.wordsPerRow() * 4 + quantized.scaleBias.size() * sizeof(std::uint16_t);
    return dense.size() * sizeof(float);
}

void WeightMatrix::copyRow(int row, float* out) const {
    if (isQuantized())
        kernels().dequantizeRow(quantized.row(row), quantized.rowScaleBias(row), columns, quantized.scheme, out);
    else
        std::memcpy(out, dense.data() + std::size_t(row) * columns, sizeof(float) * std::size_t(columns));
}

namespace {

// A product's time goes to the products in a step profile, with the bytes of its weights (once
// for a product that goes through another one).
class TimedProduct {
public:
    TimedProduct() : profile_(StepProfile::current()) {
        if (profile_) previous_ = profile_->enter(DecodeStep::products);
    }
    TimedProduct(std::initializer_list<const WeightMatrix*> matrices) : TimedProduct() {
        for (const WeightMatrix* m : matrices) add(*m);
    }
    ~TimedProduct() {
        if (profile_) profile_->leaveTo(previous_);
    }
    TimedProduct(const TimedProduct&) = delete;
    TimedProduct& operator=(const TimedProduct&) = delete;
    void add(const WeightMatrix& m) const {
        if (profile_ && previous_ != DecodeStep::products) profile_->addProductBytes(double(m.byteCount()));
    }

private:
    StepProfile* profile_;
    DecodeStep previous_ = DecodeStep::other;
};

// Rows per chunk of work so that a chunk covers at least this many weights: smaller jobs cost
// more to hand to a thread than to run.
constexpr int minimumWeightsPerChunk = 32768;

int rowGrain(const WeightMatrix& w, int tokens, int minimum) {
    return std::max(minimum, minimumWeightsPerChunk / std::max(1, w.columns * tokens));
}

// Inputs at or below this count go through the matrix-vector kernel once per input; above it
// each row is decoded once and multiplied with every input.
constexpr int vectorPathMaximumTokens = 2;
// From this many inputs on, decoded blocks go through SGEMM.
constexpr int blockPathMinimumTokens = 8;

// Prepared inputs of one matrix for the matrix-vector kernel. The storage is not cleared: a
// kernel may leave part of its layout unwritten, which it never reads, and the group sums are
// all written.
struct PreparedInput {
    std::unique_ptr<float[]> values, groupSums;
    std::size_t valueCapacity = 0, sumCapacity = 0;
    void reserve(std::size_t valueCount, std::size_t sumCount) {
        if (valueCapacity < valueCount) values.reset(new float[valueCapacity = valueCount]);
        if (sumCapacity < sumCount) groupSums.reset(new float[sumCapacity = sumCount]);
    }
};

// Plain sum of one group (a multiple of 32 values) in eight independent partial sums: one
// running sum would make each addition wait for the one before.
float groupSum(const float* values, int count) {
    float lanes[8] = {};
    for (int i = 0; i < count; i += 8)
        for (int l = 0; l < 8; ++l) lanes[l] += values[i + l];
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

// Prepares inputs [begin, end) of input t of x for `w` into their place in `input` (sized for
// all inputs); begin and end as `prepareInput` takes them.
void preparePart(const WeightMatrix& w, const float* x, int t, int begin, int end, PreparedInput& input) {
    const auto& q = w.quantized;
    const int groups = q.groupsPerRow(), size = q.scheme.groupSize;
    const float* row = x + std::size_t(t) * w.columns;
    kernels().prepareInput(row, w.columns, q.scheme, input.values.get() + std::size_t(t) * w.columns, begin, end);
    for (int g = begin / size; g < end / size; ++g) input.groupSums[std::size_t(t) * groups + g] = groupSum(row + g * size, size);
}

// Whether matrices `a` and `b` read the same prepared input.
bool sharesInputLayout(const WeightMatrix& a, const WeightMatrix& b) {
    return a.columns == b.columns && a.quantized.scheme.bits == b.quantized.scheme.bits &&
           a.quantized.scheme.groupSize == b.quantized.scheme.groupSize;
}

// Rows [begin, end) of `w` times every prepared input; row r of input t goes to
// out[t * tokenStride + r - firstRow].
void vectorRows(const WeightMatrix& w, const PreparedInput& input, int tokens, float* out, std::size_t tokenStride,
                int firstRow, int begin, int end) {
    const auto& k = kernels();
    const auto& q = w.quantized;
    const int groups = q.groupsPerRow();
    for (int t = 0; t < tokens; ++t) {
        const float* prepared = input.values.get() + std::size_t(t) * w.columns;
        const float* sums = input.groupSums.get() + std::size_t(t) * groups;
        float* o = out + std::size_t(t) * tokenStride - firstRow;
        k.quantizedDotRows(q.row(begin), q.rowScaleBias(begin), end - begin, prepared, sums, w.columns, q.scheme, o + begin);
        if (!w.bias.empty())
            for (int r = begin; r < end; ++r) o[r] += w.bias[std::size_t(r)];
    }
}

// One product of a fused job: `weights` times the input into `y`, or, with `up` set, the gated
// pair activation(weights . x) * (up . x) into `y`, or, with `factors` set,
// activation(weights . x) * factors; with `finish` set, finish(y, n, parameter) follows.
struct VectorProduct {
    const WeightMatrix* weights;
    float* y;
    const WeightMatrix* up = nullptr;
    ActivationMultiply activationMultiply = nullptr;
    ElementwiseStep finish = nullptr;
    float parameter = 0;
    const float* factors = nullptr;  // input t's at factors + t * factorStride
    std::size_t factorStride = 0;
    int matrices() const { return up ? 2 : 1; }
};

// Where the weights of a job of `VectorProducts` lie, so that the threads of the job before it
// can ask the caches for their part of them while they wait for it: the addresses alone, which
// may be asked for after the matrices are gone (the processor drops a fetch of memory that is not
// mapped). Blocks as those of the job: product by product, `grain` rows a block.
class FetchPlan {
public:
    struct Matrix {
        const char *words = nullptr, *pairs = nullptr;
        std::size_t wordBytesPerRow = 0, pairBytesPerRow = 0;
    };
    struct Product {
        Matrix first, up;  // `up` has no words for a single matrix
        int rows = 0, grain = 1, firstBlock = 0;
    };

    // How much of its part a thread asks for at most: its part of a small product whole, the
    // start of a large one (the kernels fetch the rest ahead as they go), within its own
    // second-level cache.
    static constexpr std::size_t budgetBytes = 256 * 1024;
    // Lines asked for between two looks at whether the next job has come.
    static constexpr std::size_t linesPerCheck = 8;

    void add(const Product& product) {
        products_.push_back(product);
        blockCount_ = product.firstBlock + (product.rows + product.grain - 1) / product.grain;
    }
    const std::vector<Product>& products() const { return products_; }

    // Asks for what thread `thread` reads first in the job, up to `budgetBytes`: its blocks' rows
    // of each matrix in the order the job reads them (the first matrix's of every block, then the
    // up rows), each matrix's rows with their (scale, bias) pairs alongside. Stops once `stop()`.
    // A thread that asked for part of it before (while an attention step ran between the two
    // products) goes on from there.
    void fetch(int thread, int poolSize, const std::function<bool()>& stop) const {
        // How far the calling thread got with which plan (only compared, never followed).
        thread_local const FetchPlan* lastPlan = nullptr;
        thread_local std::size_t linesAsked = 0;
        if (lastPlan != this) {
            lastPlan = this;
            linesAsked = 0;
        }
        const ThreadPool::Stretch stretch = ThreadPool::stretchOf(blockCount_, 1, poolSize, thread);
        const std::size_t budget = budgetBytes / 64;
        std::size_t skip = linesAsked;
        for (int pass = 0; pass < 2; ++pass)
            for (const Product& p : products_) {
                const int firstBlock = std::max(stretch.begin, p.firstBlock);
                const int endBlock = std::min(stretch.end, p.firstBlock + (p.rows + p.grain - 1) / p.grain);
                const Matrix& m = pass == 0 ? p.first : p.up;
                if (firstBlock >= endBlock || !m.words) continue;
                const std::size_t begin = std::size_t(firstBlock - p.firstBlock) * p.grain;
                const std::size_t end = std::min(std::size_t(p.rows), std::size_t(endBlock - p.firstBlock) * p.grain);
                const char* words = m.words + begin * m.wordBytesPerRow;
                const char* pairs = m.pairs + begin * m.pairBytesPerRow;
                const std::size_t wordLines = ((end - begin) * m.wordBytesPerRow + 63) / 64;
                const std::size_t pairLines = ((end - begin) * m.pairBytesPerRow + 63) / 64;
                if (skip >= wordLines) {
                    skip -= wordLines;
                    continue;
                }
                // A line of pairs each time the words have gone past the words it covers.
                for (std::size_t line = std::exchange(skip, 0), pairLine = line * pairLines / wordLines; line < wordLines;
                     ++line) {
                    if (linesAsked >= budget) return;
                    _mm_prefetch(words + line * 64, _MM_HINT_T1);
                    if (pairLine < pairLines && pairLine * wordLines <= line * pairLines)
                        _mm_prefetch(pairs + 64 * pairLine++, _MM_HINT_T1);
                    ++linesAsked;
                    if (linesAsked % linesPerCheck == 0 && stop()) return;
                }
            }
    }

private:
    std::vector<Product> products_;
    int blockCount_ = 0;
};

FetchPlan::Matrix fetchPlanMatrix(const WeightMatrix* w) {
    if (!w) return {};
    const auto& q = w->quantized;
    return {reinterpret_cast<const char*>(q.packed), reinterpret_cast<const char*>(q.scaleBias.data()),
            std::size_t(q.wordsPerRow()) * 4, std::size_t(q.groupsPerRow()) * 2 * sizeof(std::uint16_t)};
}

// Quantized matrices times a few inputs, as one job over runs of rows of every matrix. A run
// computes into private storage and is then copied out, so the pool may run it twice when the
// thread holding it is paused. The prepared inputs live here: a duplicate may outlast the call.
//
// The inputs are prepared inside the job: the threads that start it share the parts of the
// preparation out between them and wait for the last one, since one thread preparing a long input
// alone would hold up every thread of the job (it also gathers the input, which the threads of
// the job before wrote, from their caches).
//
// With a leading product (a factored product of x whose result is the input of the others), the
// threads that start the job share its rows out in the same way after preparing its input, wait
// for the last, and prepare the others' input from its result: the two products cost one job and
// its meeting points instead of two jobs. Its result lives here too.
class VectorProducts final : public ReplicableWork {
public:
    VectorProducts(const std::vector<VectorProduct>& products, const float* x, int tokens, const InputStep& before,
                   const VectorProduct* lead = nullptr)
        : x_(x), tokens_(tokens), before_(before ? &before : nullptr), caller_(std::this_thread::get_id()) {
        const float* source = x;
        if (lead) {
            lead_ = *lead;
            leadInput_ = inputFor(*lead->weights, x, 0);
            // Parts of the rows of a block of the product alone, so that every row comes out of
            // the same kernel call as there.
            leadGrain_ = rowGrain(*lead->weights, tokens, 16);
            leadParts_ = (lead->weights->rows + leadGrain_ - 1) / leadGrain_;
            leadOutput_.reset(new float[std::size_t(tokens) * lead->weights->rows]);
            source = leadOutput_.get();
        }
        const int phase = lead ? 1 : 0;
        for (const auto& product : products) {
            Product entry{product, inputFor(*product.weights, source, phase), 0, 0, 0};
            if (product.up) entry.upInput = inputFor(*product.up, source, phase);
            // A block of a gated pair covers the same rows of both matrices.
            entry.grain = rowGrain(*product.weights, tokens * product.matrices(), 16);
            entry.firstBlock = blockCount_;
            blockCount_ += (product.weights->rows + entry.grain - 1) / entry.grain;
            products_.push_back(entry);
        }
    }

    int blockCount() const { return blockCount_; }

    // Where this job's weights lie (the leading product's rows go to whichever thread comes
    // first, so its part is left out).
    FetchPlan plan() const {
        FetchPlan plan;
        for (const Product& p : products_)
            plan.add({fetchPlanMatrix(p.product.weights), fetchPlanMatrix(p.product.up), p.product.weights->rows, p.grain,
                      p.firstBlock});
        return plan;
    }
    // Whether `plan` is this job's.
    bool hasPlan(const FetchPlan& plan) const {
        const auto& planned = plan.products();
        if (planned.size() != products_.size()) return false;
        for (std::size_t i = 0; i < planned.size(); ++i) {
            const VectorProduct& own = products_[i].product;
            const FetchPlan::Product& other = planned[i];
            if (other.first.words != fetchPlanMatrix(own.weights).words || other.up.words != fetchPlanMatrix(own.up).words ||
                other.rows != own.weights->rows || other.grain != products_[i].grain)
                return false;
        }
        return true;
    }
    // The job expected after this one, whose weights its threads ask for once they are done.
    void expectNext(std::shared_ptr<const FetchPlan> next) { next_ = std::move(next); }

    void fetchAhead(int thread, int poolSize, const std::function<bool()>& stop) const override {
        if (next_) next_->fetch(thread, poolSize, stop);
    }

    std::size_t scratchFloats(int first, int last) const override {
        std::size_t floats = 0;
        for (int b = first; b < last; ++b) {
            const Block rows = block(b);
            floats += std::size_t(rows.rows()) * tokens_ * products_[rows.product].product.matrices();
        }
        return floats;
    }

    void compute(int first, int last, float* scratch) const override {
        // The first run of a thread in this job: the start of its weights, which the kernels'
        // fetching ahead does not ask for, is on the way while the input is prepared, and more of
        // them while the thread waits for the input.
        WeightsAhead ahead;
        if (!preparation_[0].isDone(int(parts_[0].size()))) ahead = fetchStartOf(first, last);
        const auto fetchMore = [&] { return ahead.fetchLine(); };
        runInputStep(fetchMore);
        prepareInputs(0, fetchMore);
        if (lead_.weights) {
            computeLead(fetchMore);
            prepareInputs(1, fetchMore);
        }
        // The first matrix's rows of every block, then the up rows of the gated pairs: a run of
        // blocks then reads each matrix as one stream, rather than switching between two places
        // in memory every block (which leaves the hardware and the kernels' fetching ahead to
        // start over at each switch).
        for (int pass = 0; pass < 2; ++pass) {
            float* out = scratch;
            for (int b = first; b < last; ++b) {
                const Block rows = block(b);
                const Product& p = products_[rows.product];
                const std::size_t floats = std::size_t(rows.rows()) * tokens_;
                if (pass == 0)
                    vectorRows(*p.product.weights, inputs_[p.input], tokens_, out, std::size_t(rows.rows()), rows.begin,
                               rows.begin, rows.end);
                else if (p.product.up)
                    vectorRows(*p.product.up, inputs_[p.upInput], tokens_, out + floats, std::size_t(rows.rows()),
                               rows.begin, rows.begin, rows.end);
                out += floats * p.product.matrices();
            }
        }
    }

    void publish(int first, int last, const float* scratch) const override {
        for (int b = first; b < last; ++b) {
            const Block rows = block(b);
            const VectorProduct& product = products_[rows.product].product;
            const int n = rows.rows();
            const float* upScratch = scratch + std::size_t(n) * tokens_;
            for (int t = 0; t < tokens_; ++t) {
                float* y = product.y + std::size_t(t) * product.weights->rows + rows.begin;
                if (product.up) {
                    product.activationMultiply(scratch + std::size_t(t) * n, upScratch + std::size_t(t) * n, y,
                                               std::size_t(n));
                } else if (product.factors) {
                    product.activationMultiply(scratch + std::size_t(t) * n,
                                               product.factors + std::size_t(t) * product.factorStride + rows.begin, y,
                                               std::size_t(n));
                } else {
                    std::memcpy(y, scratch + std::size_t(t) * n, sizeof(float) * std::size_t(n));
                }
                if (product.finish) product.finish(y, std::size_t(n), product.parameter);
            }
            scratch += std::size_t(n) * tokens_ * product.matrices();
        }
    }

private:
    struct Product {
        VectorProduct product;
        std::size_t input, upInput;
        int grain, firstBlock;
    };
    struct Block {
        std::size_t product;
        int begin, end;
        int rows() const { return end - begin; }
    };

    // A part of the preparation: inputs [begin, end) of input `token` in layout `input`.
    struct PreparePart {
        std::size_t input;
        int token, begin, end;
    };
    // Parts of at least this many inputs: smaller ones cost more to hand out than to prepare.
    static constexpr int minimumPartColumns = 512;

    // Matrices of one layer usually share the input layout: prepare it once. `source` is x or
    // the leading product's result; `phase` 0 prepares before the leading product, 1 after it.
    std::size_t inputFor(const WeightMatrix& w, const float* source, int phase) {
        for (std::size_t i = 0; i < inputMatrix_.size(); ++i)
            if (inputSource_[i] == source && sharesInputLayout(*inputMatrix_[i], w)) return i;
        inputMatrix_.push_back(&w);
        inputSource_.push_back(source);
        inputs_.emplace_back();
        inputs_.back().reserve(std::size_t(tokens_) * w.columns, std::size_t(tokens_) * w.quantized.groupsPerRow());
        const int unit = preparedPartColumns(w.quantized.scheme);
        const int part = (std::max(unit, minimumPartColumns) + unit - 1) / unit * unit;
        for (int t = 0; t < tokens_; ++t)
            for (int begin = 0; begin < w.columns; begin += part)
                parts_[phase].push_back({inputs_.size() - 1, t, begin, std::min(w.columns, begin + part)});
        return inputs_.size() - 1;
    }

    // The weights a thread's first run of a job reads first, and their (scale, bias) pairs, asked
    // for from the cache a line at a time: the pairs keep pace with the words (a pair of half
    // floats a group of the words).
    struct WeightsAhead {
        const char *words = nullptr, *pairs = nullptr;
        std::size_t wordBytes = 0, pairBytes = 0;
        std::size_t wordsAsked = 0, pairsAsked = 0;
        // Bytes of pairs per byte of words, times 2^16.
        std::size_t pairRatio = 0;

        // Asks for the next line of the words (and the pairs that go with it) up to `limit`
        // bytes of the words; false when that far is asked for already.
        bool fetchLine(std::size_t limit = waitFetchBytes) {
            if (wordsAsked >= std::min(wordBytes, limit)) return false;
            _mm_prefetch(words + wordsAsked, _MM_HINT_T0);
            wordsAsked += 64;
            const std::size_t pairsDue = std::min(pairBytes, (wordsAsked * pairRatio) >> 16);
            for (; pairsAsked < pairsDue; pairsAsked += 64) _mm_prefetch(pairs + pairsAsked, _MM_HINT_T0);
            return true;
        }
    };

    // Asks the cache for the first `startFetchBytes` of the weights of blocks [first, last) and
    // their pairs (the kernels fetch that far ahead of where they read), and answers where the
    // thread may go on asking while it waits: as far as the rows of the first block's matrix in
    // those blocks go.
    WeightsAhead fetchStartOf(int first, int last) const {
        const Block rows = block(first);
        const WeightMatrix& w = *products_[rows.product].product.weights;
        const auto& q = w.quantized;
        int end = rows.end;
        for (int b = first + 1; b < last; ++b) {
            const Block next = block(b);
            if (next.product != rows.product) break;
            end = next.end;
        }
        WeightsAhead ahead;
        ahead.words = reinterpret_cast<const char*>(q.row(rows.begin));
        ahead.pairs = reinterpret_cast<const char*>(q.rowScaleBias(rows.begin));
        ahead.wordBytes = std::size_t(end - rows.begin) * q.wordsPerRow() * 4;
        ahead.pairBytes = std::size_t(end - rows.begin) * q.groupsPerRow() * 2 * sizeof(std::uint16_t);
        ahead.pairRatio = (std::size_t(2 * sizeof(std::uint16_t) * 8) << 16) /
                          std::size_t(std::max(1, q.scheme.bits * q.scheme.groupSize));
        while (ahead.fetchLine(startFetchBytes)) {
        }
        return ahead;
    }
    static constexpr std::size_t startFetchBytes = 2048;
    // How far a thread waiting for the job's input goes on asking for its weights: the other
    // threads wait for the caller's step and the preparation for a few microseconds, in which a
    // core streams tens of kilobytes; past this the lines would push the prepared input out of
    // the first-level cache.
    static constexpr std::size_t waitFetchBytes = 16384;

    // The caller's input step, before any thread prepares the input. Every thread's first run
    // of the job is of a chunk of its own region, which nobody takes before the step is done, so
    // the caller always comes here; the others wait for it, calling idle() meanwhile.
    template <typename Idle>
    void runInputStep(Idle&& idle) const {
        if (!before_ || stepDone_.load(std::memory_order_acquire)) return;
        if (std::this_thread::get_id() == caller_) {
            const ScopedStep step(DecodeStep::norms);
            (*before_)();
            stepDone_.store(true, std::memory_order_release);
            return;
        }
        spinUntil([this] { return stepDone_.load(std::memory_order_acquire); }, idle);
    }

    // Takes parts of the preparation of `phase` until none is left, then waits until every part
    // is done, calling idle() meanwhile.
    template <typename Idle>
    void prepareInputs(int phase, Idle&& idle) const {
        const std::vector<PreparePart>& parts = parts_[phase];
        preparation_[phase].takeAll(
            int(parts.size()),
            [&](int i) {
                const PreparePart& part = parts[std::size_t(i)];
                preparePart(*inputMatrix_[part.input], inputSource_[part.input], part.token, part.begin, part.end,
                            inputs_[part.input]);
            },
            idle);
    }

    // Takes blocks of the leading product's rows until none is left, each gated by its factors
    // in place, then waits until every block is done, calling idle() meanwhile.
    template <typename Idle>
    void computeLead(Idle&& idle) const {
        const WeightMatrix& w = *lead_.weights;
        leadRows_.takeAll(leadParts_, [&](int part) {
            const int begin = part * leadGrain_, end = std::min(w.rows, begin + leadGrain_);
            float* out = leadOutput_.get();
            vectorRows(w, inputs_[leadInput_], tokens_, out, std::size_t(w.rows), 0, begin, end);
            for (int t = 0; t < tokens_; ++t) {
                float* y = out + std::size_t(t) * w.rows + begin;
                lead_.activationMultiply(y, lead_.factors + std::size_t(t) * lead_.factorStride + begin, y,
                                         std::size_t(end - begin));
            }
        }, idle);
    }

    // Block b is the b-th run of `grain` rows over the products one after another.
    Block block(int b) const {
        std::size_t index = 0;
        while (index + 1 < products_.size() && products_[index + 1].firstBlock <= b) ++index;
        const Product& p = products_[index];
        const int begin = (b - p.firstBlock) * p.grain;
        return {index, begin, std::min(p.product.weights->rows, begin + p.grain)};
    }

    const float* x_;  // read only while the preparation runs, within the call
    int tokens_;
    const InputStep* before_;  // run within the call, on the caller
    std::thread::id caller_;
    alignas(64) mutable std::atomic<bool> stepDone_{false};
    std::vector<Product> products_;
    std::vector<const WeightMatrix*> inputMatrix_;  // a matrix of each input's layout
    std::vector<const float*> inputSource_;         // what each input is prepared from
    mutable std::vector<PreparedInput> inputs_;  // written by the preparation
    std::vector<PreparePart> parts_[2];          // before and after the leading product
    mutable SharedParts preparation_[2];         // of `parts_`
    int blockCount_ = 0;
    // The leading product (none when its weights are null), its blocks of rows and its result
    // [tokens][rows], written by the blocks.
    VectorProduct lead_{nullptr, nullptr};
    std::size_t leadInput_ = 0;
    int leadGrain_ = 1, leadParts_ = 0;
    std::unique_ptr<float[]> leadOutput_;
    mutable SharedParts leadRows_;
    std::shared_ptr<const FetchPlan> next_;
};

// The order a calling thread's jobs come in: a decode step issues the same products in the same
// order for every token, so the job that followed one last time is the one to expect after it.
class JobOrder {
public:
    // Notes `job` (known by `key`) as the one after the previous job of this thread, and gives it
    // the plan of the job that followed it last time (none the first time).
    void follow(VectorProducts& job, const void* key) {
        // Matrices of models loaded one after another each leave their entries: past this many
        // the order is learnt again from the next job on.
        if (entries_.size() >= maximumEntries && entries_.find(key) == entries_.end()) {
            entries_.clear();
            previous_ = nullptr;
        }
        Entry& entry = entries_[key];
        if (!entry.plan || !job.hasPlan(*entry.plan)) entry.plan = std::make_shared<const FetchPlan>(job.plan());
        if (previous_ && previous_->next != entry.plan) previous_->next = entry.plan;
        previous_ = &entry;
        job.expectNext(entry.next);
    }

private:
    struct Entry {
        std::shared_ptr<const FetchPlan> plan, next;
    };
    static constexpr std::size_t maximumEntries = 4096;
    std::unordered_map<const void*, Entry> entries_;  // nodes stay where they are as it grows
    Entry* previous_ = nullptr;
};

void quantizedVectorPath(const std::vector<VectorProduct>& products, const float* x, int tokens, ThreadPool& pool,
                         const InputStep& before, const VectorProduct* lead = nullptr) {
    auto work = std::make_shared<VectorProducts>(products, x, tokens, before, lead);
    thread_local JobOrder order;
    order.follow(*work, products.front().weights);
    const int blocks = work->blockCount();
    pool.parallelForReplicated(blocks, 1, std::move(work));
}

// Whether many inputs go through the table's quantized matrix-matrix kernel.
bool usesQuantizedGemm(const WeightMatrix& w) {
    return w.isQuantized() && kernels().gemmCovers(w.quantized.scheme, w.columns);
}

// Parts of a quantized product with many inputs: up to this many rows, whose weights stay in
// the core's cache while the part runs through its inputs a tile at a time. Parts are split
// further until there are eight a thread (the pool hands a job out in about that many chunks a
// thread, so that the last round of parts, or a thread the system pauses, holds back little of
// the product, and 15 threads do not get 5 rounds of parts where 4.3 would do): over rows first, down to
// `gemmPreferredPartRows` (a kernel may rearrange a part's rows before it multiplies them, once
// for all the part's inputs), then over inputs down to the minimum, then over rows again.
constexpr int gemmPartRows = 256;
constexpr int gemmPreferredPartRows = 32;
constexpr int gemmMinimumPartRows = 16;
constexpr int gemmMinimumPartTokens = 16;

// One product of `quantizedGemmPath`: `weights` times the inputs into `y`, or, with `up` set (of
// the same shape), the gated pair activation(weights . x) * (up . x) into `y`.
struct GemmProduct {
    const WeightMatrix* weights;
    float* y;
    const WeightMatrix* up = nullptr;
    ActivationMultiply activationMultiply = nullptr;
};

// Quantized matrices (all covered by `gemmCovers`) times many inputs: each input layout is
// prepared once, in parallel over the inputs, then parts of rows x inputs of every matrix go
// out as one job. A part of a gated pair computes the same rows of both matrices and writes the
// gated values, so no pass over the whole products (and no buffer of them) follows.
void quantizedGemmPath(const std::vector<GemmProduct>& targets, const float* x, int tokens, ThreadPool& pool) {
    // The prepared inputs are read only within this call, so the calling thread keeps their
    // storage from one product to the next (a prompt's inputs run to megabytes, which would
    // otherwise be allocated and zeroed for every matrix).
    // (The workers must see this thread's storage, not their own: hence the reference.)
    thread_local std::vector<PreparedInput> storage;
    std::vector<PreparedInput>& inputs = storage;
    std::vector<const WeightMatrix*> inputMatrix;  // a matrix of each input's layout
    std::vector<std::size_t> inputOf;
    for (const auto& target : targets) {
        std::size_t input = 0;
        // A gated pair's matrices share the layout of their input (the caller checks).
        while (input < inputMatrix.size() && !sharesInputLayout(*inputMatrix[input], *target.weights)) ++input;
        if (input == inputMatrix.size()) {
            if (inputs.size() <= input) inputs.resize(input + 1);
            const WeightMatrix& w = *target.weights;
            const std::size_t values = std::size_t(tokens) * w.columns, sums = std::size_t(tokens) * w.quantized.groupsPerRow();
            inputs[input].reserve(values, sums);
            inputMatrix.push_back(target.weights);
        }
        inputOf.push_back(input);
    }
    pool.parallelFor(int(inputMatrix.size()) * tokens, 1, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const auto input = std::size_t(i / tokens);
            const WeightMatrix& w = *inputMatrix[input];
            preparePart(w, x, i % tokens, 0, w.columns, inputs[input]);
        }
    });

    struct Part {
        std::size_t target;
        int firstRow, rows, firstToken, tokens;
    };
    std::vector<Part> parts;
    int partRows = gemmPartRows, partTokens = tokens;
    const auto partCount = [&] {
        int rowParts = 0;
        for (const auto& target : targets) rowParts += (target.weights->rows + partRows - 1) / partRows;
        return rowParts * ((tokens + partTokens - 1) / partTokens);
    };
    while (partCount() < 8 * pool.size()) {
        if (partRows > gemmPreferredPartRows) partRows /= 2;
        else if (partTokens > gemmMinimumPartTokens) partTokens = (partTokens + 1) / 2;
        else if (partRows > gemmMinimumPartRows) partRows /= 2;
        else break;
    }
    for (std::size_t i = 0; i < targets.size(); ++i)
        for (int row = 0; row < targets[i].weights->rows; row += partRows)
            for (int token = 0; token < tokens; token += partTokens)
                parts.push_back({i, row, std::min(partRows, targets[i].weights->rows - row), token,
                                 std::min(partTokens, tokens - token)});

    const auto& k = kernels();
    // Rows [firstRow, firstRow + rows) of `w` times inputs [firstToken, firstToken + tokens), input
    // t's row r at y[t * stride + r], with the bias.
    const auto multiply = [&](const WeightMatrix& w, const PreparedInput& input, const Part& part, float* y, std::size_t stride) {
        const auto& q = w.quantized;
        k.quantizedGemm(q.row(part.firstRow), q.rowScaleBias(part.firstRow), part.rows,
                        input.values.get() + std::size_t(part.firstToken) * w.columns,
                        input.groupSums.get() + std::size_t(part.firstToken) * q.groupsPerRow(), part.tokens, w.columns,
                        q.scheme, y, stride);
        if (!w.bias.empty())
            for (int t = 0; t < part.tokens; ++t)
                for (int r = 0; r < part.rows; ++r) y[std::size_t(t) * stride + r] += w.bias[std::size_t(part.firstRow + r)];
    };
    pool.parallelFor(int(parts.size()), 1, [&](int begin, int end) {
        thread_local std::vector<float> upValues;  // a gated part's up products, rows x inputs
        for (int p = begin; p < end; ++p) {
            const Part& part = parts[std::size_t(p)];
            const GemmProduct& target = targets[part.target];
            const WeightMatrix& w = *target.weights;
            const PreparedInput& input = inputs[inputOf[part.target]];
            float* y = target.y + std::size_t(part.firstToken) * w.rows + part.firstRow;
            multiply(w, input, part, y, std::size_t(w.rows));
            if (!target.up) continue;
            const std::size_t n = std::size_t(part.rows);
            if (upValues.size() < n * std::size_t(part.tokens)) upValues.resize(n * std::size_t(part.tokens));
            multiply(*target.up, input, part, upValues.data(), n);
            for (int t = 0; t < part.tokens; ++t) {
                float* gated = y + std::size_t(t) * w.rows;
                target.activationMultiply(gated, upValues.data() + std::size_t(t) * n, gated, n);
            }
        }
    });
}

void rowDecodePath(const WeightMatrix& w, const float* x, int tokens, float* y, ThreadPool& pool) {
    const auto& k = kernels();
    pool.parallelFor(w.rows, rowGrain(w, tokens, 4), [&](int begin, int end) {
        thread_local std::vector<float> rowBuffer;
        if (int(rowBuffer.size()) < w.columns) rowBuffer.resize(w.columns);
        for (int r = begin; r < end; ++r) {
            const float* row;
            if (w.isQuantized()) {
                k.dequantizeRow(w.quantized.row(r), w.quantized.rowScaleBias(r), w.columns, w.quantized.scheme,
                                rowBuffer.data());
                row = rowBuffer.data();
            } else {
                row = w.dense.data() + std::size_t(r) * w.columns;
            }
            const float bias = w.bias.empty() ? 0.0f : w.bias[r];
            for (int t = 0; t < tokens; ++t)
                y[std::size_t(t) * w.rows + r] = k.dot(row, x + std::size_t(t) * w.columns, w.columns) + bias;
        }
    });
}

// Many inputs: decode a block of rows to floats once, then one single-threaded SGEMM of all
// inputs with the block (the pool's threads take the blocks).
constexpr int blockRows = 128;

void blockPath(const WeightMatrix& w, const float* x, int tokens, float* y, ThreadPool& pool) {
    static const bool singleThreadedBlas = [] {
        openblas_set_num_threads(1);  // the pool provides the threads
        return true;
    }();
    (void)singleThreadedBlas;
    const auto& k = kernels();
    const int blocks = (w.rows + blockRows - 1) / blockRows;
    pool.parallelFor(blocks, 1, [&](int first, int last) {
        thread_local std::vector<float> decoded;
        for (int b = first; b < last; ++b) {
            const int begin = b * blockRows, rows = std::min(blockRows, w.rows - begin);
            const float* block;
            if (w.isQuantized()) {
                decoded.resize(std::size_t(blockRows) * w.columns);
                for (int r = 0; r < rows; ++r)
                    k.dequantizeRow(w.quantized.row(begin + r), w.quantized.rowScaleBias(begin + r), w.columns,
                                    w.quantized.scheme, decoded.data() + std::size_t(r) * w.columns);
                block = decoded.data();
            } else {
                block = w.dense.data() + std::size_t(begin) * w.columns;
            }
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, tokens, rows, w.columns, 1.0f, x, w.columns, block,
                        w.columns, 0.0f, y + begin, w.rows);
            if (!w.bias.empty())
                for (int t = 0; t < tokens; ++t)
                    for (int r = 0; r < rows; ++r) y[std::size_t(t) * w.rows + begin + r] += w.bias[std::size_t(begin + r)];
        }
    });
}

// The input step where a product cannot take it into its job.
void runBefore(const InputStep& before) {
    if (!before) return;
    const ScopedStep step(DecodeStep::norms);
    before();
}

}  // namespace

void matmul(const WeightMatrix& weights, const float* x, int tokens, float* y, ThreadPool& pool, const InputStep& before) {
    if (tokens <= 0) return;
    const TimedProduct timed({&weights});
    if (weights.isQuantized() && tokens <= vectorPathMaximumTokens) {
        quantizedVectorPath({{&weights, y}}, x, tokens, pool, before);
        return;
    }
    runBefore(before);
    if (usesQuantizedGemm(weights))
        quantizedGemmPath({{&weights, y}}, x, tokens, pool);
    else if (tokens < blockPathMinimumTokens)
        rowDecodePath(weights, x, tokens, y, pool);
    else
        blockPath(weights, x, tokens, y, pool);
}

void matmul(const std::vector<MatmulTarget>& targets, const float* x, int tokens, ThreadPool& pool, const InputStep& before) {
    TimedProduct timed;
    for (const auto& target : targets) timed.add(*target.weights);
    bool allVector = tokens <= vectorPathMaximumTokens, allGemm = tokens > vectorPathMaximumTokens;
    for (const auto& target : targets) {
        allVector = allVector && target.weights->isQuantized();
        allGemm = allGemm && usesQuantizedGemm(*target.weights);
    }
    if (allVector) {
        std::vector<VectorProduct> products;
        for (const auto& target : targets) products.push_back({target.weights, target.y});
        quantizedVectorPath(products, x, tokens, pool, before);
        return;
    }
    runBefore(before);
    if (allGemm) {
        std::vector<GemmProduct> products;
        for (const auto& target : targets) products.push_back({target.weights, target.y});
        quantizedGemmPath(products, x, tokens, pool);
    } else {
        for (const auto& target : targets) matmul(*target.weights, x, tokens, target.y, pool);
    }
}

void gatedMatmul(const WeightMatrix& gate, const WeightMatrix& up, ActivationMultiply activationMultiply, const float* x,
                 int tokens, float* y, ThreadPool& pool, const InputStep& before) {
    if (tokens <= 0) return;
    const TimedProduct timed({&gate, &up});
    if (gate.isQuantized() && up.isQuantized() && tokens <= vectorPathMaximumTokens && gate.rows == up.rows) {
        quantizedVectorPath({{&gate, y, &up, activationMultiply}}, x, tokens, pool, before);
        return;
    }
    runBefore(before);
    if (tokens > vectorPathMaximumTokens && usesQuantizedGemm(gate) && usesQuantizedGemm(up) && gate.rows == up.rows &&
        sharesInputLayout(gate, up)) {
        quantizedGemmPath({{&gate, y, &up, activationMultiply}}, x, tokens, pool);
        return;
    }
    std::vector<float> upValues(std::size_t(tokens) * up.rows);
    matmul({{&gate, y}, {&up, upValues.data()}}, x, tokens, pool);
    activationMultiply(y, upValues.data(), y, upValues.size());
}

void factoredMatmul(const WeightMatrix& weights, ActivationMultiply activationMultiply, const float* factors,
                    std::size_t factorStride, const float* x, int tokens, float* y, ThreadPool& pool,
                    const InputStep& before) {
    if (tokens <= 0) return;
    if (weights.isQuantized() && tokens <= vectorPathMaximumTokens) {
        const TimedProduct timed({&weights});
        VectorProduct product{&weights, y, nullptr, activationMultiply};
        product.factors = factors;
        product.factorStride = factorStride;
        quantizedVectorPath({product}, x, tokens, pool, before);
        return;
    }
    matmul(weights, x, tokens, y, pool, before);
    forEachRow(tokens, pool, [&](int begin, int end) {
        for (int t = begin; t < end; ++t) {
            float* row = y + std::size_t(t) * weights.rows;
            activationMultiply(row, factors + std::size_t(t) * factorStride, row, std::size_t(weights.rows));
        }
    });
}

void chainedMatmul(const WeightMatrix& first, ActivationMultiply activationMultiply, const float* factors,
                   std::size_t factorStride, const WeightMatrix& second, const float* x, int tokens, float* y,
                   ThreadPool& pool, const InputStep& before) {
    if (tokens <= 0) return;
    if (first.isQuantized() && second.isQuantized() && tokens <= vectorPathMaximumTokens && second.columns == first.rows) {
        const TimedProduct timed({&first, &second});
        VectorProduct lead{&first, nullptr, nullptr, activationMultiply};
        lead.factors = factors;
        lead.factorStride = factorStride;
        quantizedVectorPath({{&second, y}}, x, tokens, pool, before, &lead);
        return;
    }
    thread_local std::vector<float> store;
    if (store.size() < std::size_t(tokens) * first.rows) store.resize(std::size_t(tokens) * first.rows);
    std::vector<float>& gated = store;  // the workers must see this thread's, not their own
    factoredMatmul(first, activationMultiply, factors, factorStride, x, tokens, gated.data(), pool, before);
    matmul(second, gated.data(), tokens, y, pool);
}

void finishedMatmul(const WeightMatrix& weights, ElementwiseStep finish, float parameter, const float* x, int tokens,
                    float* y, ThreadPool& pool, const InputStep& before) {
    if (tokens <= 0) return;
    if (weights.isQuantized() && tokens <= vectorPathMaximumTokens) {
        const TimedProduct timed({&weights});
        quantizedVectorPath({{&weights, y, nullptr, nullptr, finish, parameter}}, x, tokens, pool, before);
        return;
    }
    matmul(weights, x, tokens, y, pool, before);
    // The step over all the products, spread over the pool.
    constexpr std::size_t chunk = 16384;
    const std::size_t count = std::size_t(tokens) * weights.rows;
    pool.parallelFor(int((count + chunk - 1) / chunk), 1, [&](int first, int last) {
        const std::size_t begin = std::size_t(first) * chunk;
        finish(y + begin, std::min(count, std::size_t(last) * chunk) - begin, parameter);
    });
}

}  // namespace tanvo::runtime
