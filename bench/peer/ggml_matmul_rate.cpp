// The peer side of bench/compare-peer: ggml's CPU matrix products at the layer shapes
// bench_engine --model kernels measures, with 4-bit weights as the peer runs a model (Q4_0
// blocks, repacked into its CPU backend's extra buffer type the way its model loader does when
// the backend offers one), one input and many. Built against a ggml tree the user points to,
// outside this project; prints the same lines as bench_engine:
//   rate <rows> <columns> <inputs> <multiply-adds per second> <share of the processors held>
//
// Usage: ggml_matmul_rate <threads> <inputs> <rows>x<columns> ...

#include <ggml-alloc.h>
#include <ggml-backend.h>
#include <ggml-cpu.h>
#include <ggml.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// User plus system time of the whole process, summed over its threads, so it can grow faster than
// the clock: four threads busy for 0.5 s add about 2 s. measure() takes differences of it to see
// how much processor time a run got.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The extra buffer types are not part of the device interface, so their getter is looked up by
// name in the backend's registry and may be absent. Its list ends with a null entry; the first
// type with REPACK in its name wins, otherwise weights stay in the plain CPU type.
ggml_backend_buffer_type_t weightBufferType() {
    ggml_backend_dev_t device = ggml_backend_dev_by_type(GGML_BACKEND_DEVICE_TYPE_CPU);
    ggml_backend_reg_t reg = ggml_backend_dev_backend_reg(device);
    auto extra = reinterpret_cast<ggml_backend_dev_get_extra_bufts_t>(
        ggml_backend_reg_get_proc_address(reg, "ggml_backend_dev_get_extra_bufts"));
    if (extra)
        for (ggml_backend_buffer_type_t* type = extra(device); type && *type; ++type)
            if (std::strstr(ggml_backend_buft_name(*type), "REPACK")) return *type;
    return ggml_backend_cpu_buffer_type();
}

// Times one product of a random Q4_0 matrix with `inputs` vectors and prints the fastest of
// `repeats` runs. The weights have a context of their own because they go into a different buffer
// type than the graph's input and output.
void measure(ggml_backend_t backend, int threads, int rows, int columns, int inputs, int repeats) {
    // The final true is no_alloc: the context holds tensor descriptions only, so it can be this
    // small, and the data lives in the buffer allocated below.
    ggml_init_params weightParams{ggml_tensor_overhead() * 4, nullptr, true};
    ggml_context* weightContext = ggml_init(weightParams);
    // ggml names the innermost dimension first, so `columns` is the length of a row. Q4_0 packs 32
    // values to a block, hence main()'s check on columns.
    ggml_tensor* w = ggml_new_tensor_2d(weightContext, GGML_TYPE_Q4_0, columns, rows);
    ggml_backend_buffer_type_t type = weightBufferType();
    ggml_backend_buffer_t weightBuffer = ggml_backend_alloc_ctx_tensors_from_buft(weightContext, type);

    std::vector<float> values(std::size_t(rows) * columns);
    // Xorshift from a fixed seed gives the same numbers on each run; the state must not be zero,
    // or it would stay zero. A remainder of 500 becomes 500 / 1000 - 1 = -0.5.
    std::uint64_t state = 88172645463325252ull;
    for (auto& v : values) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        v = float(state % 2001) / 1000.0f - 1.0f;
    }
    std::vector<std::uint8_t> quantized(ggml_row_size(GGML_TYPE_Q4_0, columns) * rows);
    ggml_quantize_chunk(GGML_TYPE_Q4_0, values.data(), quantized.data(), 0, rows, columns, nullptr);
    // Goes through the buffer's own setter, because a repacking type rearranges the blocks there;
    // a plain copy into the tensor would skip that.
    ggml_backend_tensor_set(w, quantized.data(), 0, quantized.size());

    ggml_init_params graphParams{ggml_tensor_overhead() * 8 + ggml_graph_overhead(), nullptr, true};
    ggml_context* graphContext = ggml_init(graphParams);
    ggml_tensor* x = ggml_new_tensor_2d(graphContext, GGML_TYPE_F32, columns, inputs);
    ggml_set_input(x);
    ggml_tensor* y = ggml_mul_mat(graphContext, w, x);
    ggml_set_output(y);
    ggml_cgraph* graph = ggml_new_graph(graphContext);
    ggml_build_forward_expand(graph, y);
    ggml_gallocr_t allocator = ggml_gallocr_new(ggml_backend_get_default_buffer_type(backend));
    // The weights already have a buffer, so this places only x and y. x has no memory before this
    // call, so it is filled afterwards.
    ggml_gallocr_alloc_graph(allocator, graph);
    std::vector<float> input(std::size_t(inputs) * columns);
    for (auto& v : input) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        v = float(state % 2001) / 1000.0f - 1.0f;
    }
    ggml_backend_tensor_set(x, input.data(), 0, input.size() * sizeof(float));

    double best = 0, share = 0;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        const double processorBefore = processorSeconds();
        const auto start = std::chrono::steady_clock::now();
        ggml_backend_graph_compute(backend, graph);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double rate = double(rows) * columns * inputs / seconds;
        // The share belongs to the fastest run, not to an average: 1.8 processor seconds in 0.5 s
        // on 4 threads give 0.9.
        if (rate > best) best = rate, share = (processorSeconds() - processorBefore) / seconds / threads;
    }
    std::printf("rate %d %d %d %.6e %.3f (%s)\n", rows, columns, inputs, best, share, ggml_backend_buft_name(type));
    std::fflush(stdout);
    ggml_gallocr_free(allocator);
    ggml_free(graphContext);
    // Contexts made with no_alloc do not own tensor data, so the weight buffer is freed
    // separately.
    ggml_backend_buffer_free(weightBuffer);
    ggml_free(weightContext);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <threads> <inputs> <rows>x<columns> ...\n", argv[0]);
        return 2;
    }
    const int threads = std::atoi(argv[1]), inputs = std::atoi(argv[2]);
    ggml_backend_t backend = ggml_backend_cpu_init();
    ggml_backend_cpu_set_n_threads(backend, threads);
    for (int i = 3; i < argc; ++i) {
        int rows = 0, columns = 0;
        if (std::sscanf(argv[i], "%dx%d", &rows, &columns) != 2 || rows <= 0 || columns <= 0 || columns % 32) {
            std::fprintf(stderr, "bad shape %s (rows x columns, columns a multiple of 32)\n", argv[i]);
            return 2;
        }
        // A single input makes a short, noisier run, so it gets more repeats than the larger
        // product.
        measure(backend, threads, rows, columns, 1, 50);
        measure(backend, threads, rows, columns, inputs, 5);
    }
    ggml_backend_free(backend);
    return 0;
}
