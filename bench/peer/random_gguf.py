#!/usr/bin/python3
"""Writes a GGUF file of random weights with the dimensions bench_engine gives a model shape, for
llama.cpp's bench tool: every matrix in Q4_0 blocks (32 weights, one half-float scale: 4.5 bits a
weight, as the engine's 4-bit groups of 64 with half-float scale and bias), every vector in float32
(as llama.cpp's converter keeps them), a vocabulary of the model's size without a tokenizer (the
bench tool draws token ids at random).

Usage: random_gguf.py <gguf-py folder> <shape> <output.gguf> [--layers N]
Prints one line "expect <shape> layers=<N> params=<P> bytes=<B> streamed=<S>": the parameter
count and the tensor bytes the file holds, which the caller checks against what the peer reports
it loaded, and the bytes one decode step reads (the tables read a row a token count one row; the
key and value projections of layers that take another layer's cache are loaded but never used),
which the caller checks against what bench_engine reports it reads.
"""

import argparse
import sys

import numpy as np

# The dimensions of bench_engine.cpp's `Dimensions` (Qwen 3.5 2B, text model); keep them equal.
QWEN35_2B = dict(hidden=2048, layers=24, intermediate=6144, vocabulary=248320, heads=8, kv_heads=2,
                 head_dim=256, key_heads=16, value_heads=16, key_dim=128, value_dim=128, kernel=4,
                 interval=4, rope_theta=10000000.0, rotary_fraction=0.25, rms_eps=1e-6)

# The dimensions of bench_engine.cpp's `Gemma3nDimensions` (Gemma 3n E2B, text tower). llama.cpp
# takes E2B's layout as fixed (30 layers, the last 10 sharing caches, activation sparsity in the
# first 10, one global layer in 5, 4 alternating-update streams, Laurel rank 64, 256-wide
# per-layer inputs), so these may not change.
GEMMA3N_E2B = dict(hidden=2048, layers=30, intermediate=8192, vocabulary=262400, heads=8, kv_heads=2,
                   head_dim=256, per_layer=256, shared_layers=10, sparse_layers=10, window=512, pattern=5,
                   streams=4, laurel_rank=64, rope_theta=1000000.0, rope_local_theta=10000.0,
                   rms_eps=1e-6, logit_cap=30.0, context=32768)

# The dimensions of bench_engine.cpp's `Gemma4Dimensions` (Gemma 4 E2B, text model): 512-wide heads
# in its global layers (one in 5), whose rotation turns a quarter of each head ("proportional"),
# one key-value head, the last 20 layers sharing caches and running MLPs of double width.
GEMMA4_E2B = dict(hidden=1536, layers=35, intermediate=6144, vocabulary=262144, heads=8, kv_heads=1,
                  head_dim=256, global_head_dim=512, global_rotary_fraction=0.25, per_layer=256,
                  shared_layers=20, window=512, pattern=5, rope_theta=1000000.0, rope_local_theta=10000.0,
                  rms_eps=1e-6, logit_cap=30.0, context=131072)

SHAPES = {"qwen3.5-2b": QWEN35_2B, "gemma3n-e2b": GEMMA3N_E2B, "gemma4-e2b": GEMMA4_E2B}

Q4_0_BLOCK, Q4_0_BYTES = 32, 18


class Writer:
    """Declares the tensors first (the GGUF header lists them all), then streams their contents,
    so no more than one tensor is in memory at a time."""

    def __init__(self, gguf, path, arch):
        self.gguf = gguf
        self.writer = gguf.GGUFWriter(path, arch)
        self.tensors = []  # (name, kind, numpy shape, parameter)
        self.params = 0
        self.bytes = 0
        self.unread = 0  # bytes a decode step does not read
        self.seed = 1

    def matrix(self, name, rows, columns, count=1, read_rows=None):
        """A rows x columns matrix (ggml's ne = {columns, rows}), or `count` of them stacked, in
        Q4_0. `read_rows`: rows a decode step reads, where it reads fewer than all (0: none)."""
        if columns % Q4_0_BLOCK:
            raise SystemExit(f"random_gguf: {name} has {columns} columns, not a multiple of {Q4_0_BLOCK}")
        byte_shape = (rows, columns // Q4_0_BLOCK * Q4_0_BYTES)
        if count > 1:
            byte_shape = (count,) + byte_shape
        nbytes = count * rows * byte_shape[-1]
        self._declare(name, "q4_0", byte_shape, count * rows * columns, nbytes, np.uint8,
                      self.gguf.GGMLQuantizationType.Q4_0)
        if read_rows is not None:
            self.unread += (rows - read_rows) * byte_shape[-1]

    def vector(self, name, shape, base, spread):
        count = int(np.prod(shape))
        self._declare(name, ("f32", base, spread), tuple(shape), count, 4 * count, np.float32, None)

    def constant(self, name, values):
        """A float32 vector of the given values."""
        self._declare(name, ("values", np.asarray(values, dtype=np.float32)), (len(values),), len(values),
                      4 * len(values), np.float32, None)

    def _declare(self, name, kind, shape, params, nbytes, dtype, raw):
        self.writer.add_tensor_info(name, shape, np.dtype(dtype), nbytes, raw_dtype=raw)
        self.tensors.append((name, kind, shape, self.seed))
        self.seed += 1
        self.params += params
        self.bytes += nbytes

    def write(self):
        self.writer.write_header_to_file()
        self.writer.write_kv_data_to_file()
        self.writer.write_ti_data_to_file()
        for name, kind, shape, seed in self.tensors:
            rng = np.random.default_rng(seed)
            if kind == "q4_0":
                row_bytes = shape[-1]
                data = rng.integers(0, 256, size=shape, dtype=np.uint8)
                blocks = data.reshape(-1, Q4_0_BYTES)
                # Weights (q - 8) * d of about 0.3 / sqrt(columns), as bench_engine's groups.
                columns = row_bytes // Q4_0_BYTES * Q4_0_BLOCK
                d = 0.3 / np.sqrt(columns) / 7.5
                scales = (d * (1.0 + 0.2 * (rng.random(len(blocks)) - 0.5))).astype(np.float16)
                blocks[:, 0:2] = scales.view(np.uint8).reshape(-1, 2)
            elif kind[0] == "values":
                data = kind[1]
            else:
                _, base, spread = kind
                data = (base + spread * (rng.random(shape) - 0.5)).astype(np.float32)
            self.writer.write_tensor_data(data)
        self.writer.close()


def qwen35(w, d, layers):
    arch = "qwen35"
    kw = w.writer
    kw.add_uint32(f"{arch}.context_length", 262144)
    kw.add_uint32(f"{arch}.embedding_length", d["hidden"])
    kw.add_uint32(f"{arch}.block_count", layers)
    kw.add_uint32(f"{arch}.feed_forward_length", d["intermediate"])
    kw.add_uint32(f"{arch}.attention.head_count", d["heads"])
    kw.add_uint32(f"{arch}.attention.head_count_kv", d["kv_heads"])
    kw.add_uint32(f"{arch}.attention.key_length", d["head_dim"])
    kw.add_uint32(f"{arch}.attention.value_length", d["head_dim"])
    kw.add_float32(f"{arch}.attention.layer_norm_rms_epsilon", d["rms_eps"])
    rotary = int(d["head_dim"] * d["rotary_fraction"])
    kw.add_uint32(f"{arch}.rope.dimension_count", rotary)
    # Text only: the multimodal rotary sections collapse to one position (as the converter writes
    # them for the real model).
    kw.add_array(f"{arch}.rope.dimension_sections", [11, 11, 10, 0])
    kw.add_float32(f"{arch}.rope.freq_base", d["rope_theta"])
    kw.add_uint32(f"{arch}.ssm.conv_kernel", d["kernel"])
    kw.add_uint32(f"{arch}.ssm.state_size", d["key_dim"])
    kw.add_uint32(f"{arch}.ssm.group_count", d["key_heads"])
    kw.add_uint32(f"{arch}.ssm.time_step_rank", d["value_heads"])
    kw.add_uint32(f"{arch}.ssm.inner_size", d["value_heads"] * d["value_dim"])
    kw.add_uint32(f"{arch}.full_attention_interval", d["interval"])
    kw.add_uint32(f"{arch}.vocab_size", d["vocabulary"])
    kw.add_string("tokenizer.ggml.model", "none")
    # llama.cpp names the enum LlamaFileType; its renamed forks rename it with the project.
    file_types = next(getattr(w.gguf, n) for n in dir(w.gguf) if n.endswith("FileType") and hasattr(getattr(w.gguf, n), "MOSTLY_Q4_0"))
    kw.add_file_type(file_types.MOSTLY_Q4_0)

    if d["key_dim"] != d["value_dim"]:
        raise SystemExit("random_gguf: the peer's qwen35 takes one head width for keys and values")
    hidden, ff = d["hidden"], d["intermediate"]
    value_width = d["value_heads"] * d["value_dim"]
    conv_width = 2 * d["key_heads"] * d["key_dim"] + value_width
    # Tied embeddings: the peer uses token_embd as the output head when output.weight is absent.
    w.matrix("token_embd.weight", d["vocabulary"], hidden)
    for i in range(layers):
        b = f"blk.{i}."
        w.vector(b + "attn_norm.weight", [hidden], 1.0, 0.1)
        w.vector(b + "post_attention_norm.weight", [hidden], 1.0, 0.1)
        if (i + 1) % d["interval"] != 0:
            w.matrix(b + "attn_qkv.weight", conv_width, hidden)
            w.matrix(b + "attn_gate.weight", value_width, hidden)
            w.matrix(b + "ssm_beta.weight", d["value_heads"], hidden)
            w.matrix(b + "ssm_alpha.weight", d["value_heads"], hidden)
            w.matrix(b + "ssm_out.weight", hidden, value_width)
            w.vector(b + "ssm_conv1d.weight", [conv_width, d["kernel"]], 0.0, 0.6)
            # The converter stores -exp(A_log); bench_engine's A_log is 1.5 +- 1.
            w.vector(b + "ssm_a", [d["value_heads"]], -np.exp(1.5), 2.0)
            w.vector(b + "ssm_dt.bias", [d["value_heads"]], 1.0, 0.5)
            w.vector(b + "ssm_norm.weight", [d["value_dim"]], 1.0, 0.1)
        else:
            w.matrix(b + "attn_q.weight", d["heads"] * d["head_dim"] * 2, hidden)  # queries and their gates
            w.matrix(b + "attn_k.weight", d["kv_heads"] * d["head_dim"], hidden)
            w.matrix(b + "attn_v.weight", d["kv_heads"] * d["head_dim"], hidden)
            w.matrix(b + "attn_output.weight", hidden, d["heads"] * d["head_dim"])
            w.vector(b + "attn_q_norm.weight", [d["head_dim"]], 1.0, 0.1)
            w.vector(b + "attn_k_norm.weight", [d["head_dim"]], 1.0, 0.1)
        w.matrix(b + "ffn_gate.weight", ff, hidden)
        w.matrix(b + "ffn_up.weight", ff, hidden)
        w.matrix(b + "ffn_down.weight", hidden, ff)
    w.vector("output_norm.weight", [hidden], 1.0, 0.1)
    return arch


def gemma_mlp_and_per_layer_gate(w, b, width, hidden, per_layer):
    """A Gemma layer's gated MLP of `width` and the gate and projection of its per-layer input."""
    w.matrix(b + "ffn_gate.weight", width, hidden)
    w.matrix(b + "ffn_up.weight", width, hidden)
    w.matrix(b + "ffn_down.weight", hidden, width)
    w.matrix(b + "inp_gate.weight", per_layer, hidden)
    w.matrix(b + "proj.weight", hidden, per_layer)


def gemma3n(w, d, layers):
    arch = "gemma3n"
    if layers != d["layers"]:
        raise SystemExit("random_gguf: llama.cpp runs Gemma 3n E2B with its 30 layers only")
    kw = w.writer
    kw.add_context_length(d["context"])
    kw.add_embedding_length(d["hidden"])
    kw.add_block_count(layers)
    kw.add_feed_forward_length([d["intermediate"]] * layers)
    kw.add_head_count(d["heads"])
    kw.add_head_count_kv(d["kv_heads"])
    kw.add_key_length(d["head_dim"])
    kw.add_value_length(d["head_dim"])
    kw.add_layer_norm_rms_eps(d["rms_eps"])
    kw.add_rope_freq_base(d["rope_theta"])
    kw.add_rope_freq_base_swa(d["rope_local_theta"])
    kw.add_final_logit_softcapping(d["logit_cap"])
    kw.add_sliding_window(d["window"])
    kw.add_altup_active_idx(0)
    kw.add_altup_num_inputs(d["streams"])
    kw.add_embedding_length_per_layer_input(d["per_layer"])
    kw.add_shared_kv_layers(d["shared_layers"])
    # As the converter writes them: the normal quantile of each layer's sparsity (0.95 in the
    # first layers, none after).
    kw.add_activation_sparsity_scale([1.6448533535003662 if i < d["sparse_layers"] else float("-inf")
                                      for i in range(layers)])
    kw.add_sliding_window_pattern([(i + 1) % d["pattern"] != 0 for i in range(layers)])
    kw.add_vocab_size(d["vocabulary"])
    kw.add_string("tokenizer.ggml.model", "none")

    hidden, ff, streams = d["hidden"], d["intermediate"], d["streams"]
    per_layer_width = d["per_layer"] * layers
    w.matrix("token_embd.weight", d["vocabulary"], hidden)  # tied: the output head too
    # The converter pads the per-layer table to the whole vocabulary; a token reads one row.
    w.matrix("per_layer_token_embd.weight", d["vocabulary"], per_layer_width, read_rows=1)
    w.matrix("altup_proj.weight", hidden, hidden, count=streams - 1)
    w.matrix("altup_unembd_proj.weight", hidden, hidden, count=streams - 1)
    w.matrix("per_layer_model_proj.weight", per_layer_width, hidden)
    w.vector("per_layer_proj_norm.weight", [d["per_layer"]], 1.0, 0.1)
    for i in range(layers):
        b = f"blk.{i}."
        shared = i >= layers - d["shared_layers"]
        w.matrix(b + "attn_q.weight", d["heads"] * d["head_dim"], hidden)
        # llama.cpp loads every layer's key and value projections; the sharing layers use the
        # cache of an earlier layer and never read theirs.
        w.matrix(b + "attn_k.weight", d["kv_heads"] * d["head_dim"], hidden, read_rows=0 if shared else None)
        w.matrix(b + "attn_v.weight", d["kv_heads"] * d["head_dim"], hidden, read_rows=0 if shared else None)
        w.matrix(b + "attn_output.weight", hidden, d["heads"] * d["head_dim"])
        w.vector(b + "attn_q_norm.weight", [d["head_dim"]], 1.0, 0.1)
        w.vector(b + "attn_k_norm.weight", [d["head_dim"]], 1.0, 0.1)
        for norm in ("attn_norm", "post_attention_norm", "ffn_norm", "post_ffw_norm", "post_norm",
                     "altup_router_norm", "laurel_post_norm", "altup_correct_scale"):
            w.vector(b + norm + ".weight", [hidden], 1.0, 0.1)
        gemma_mlp_and_per_layer_gate(w, b, ff, hidden, d["per_layer"])
        w.vector(b + "altup_correct_coef.weight", [streams, streams], 0.0, 0.5)
        w.vector(b + "altup_predict_coef.weight", [streams * streams, streams], 0.0, 0.5)
        w.matrix(b + "altup_router.weight", streams, hidden)
        w.matrix(b + "laurel_l.weight", d["laurel_rank"], hidden)
        w.matrix(b + "laurel_r.weight", hidden, d["laurel_rank"])
    w.vector("output_norm.weight", [hidden], 1.0, 0.1)
    return arch


def gemma4(w, d, layers):
    arch = "gemma4"
    if layers != d["layers"]:
        raise SystemExit("random_gguf: Gemma 4 E2B is compared with its 35 layers only")
    kw = w.writer
    hidden, ff = d["hidden"], d["intermediate"]
    first_shared = layers - d["shared_layers"]
    sliding = [(i + 1) % d["pattern"] != 0 for i in range(layers)]
    kw.add_context_length(d["context"])
    kw.add_embedding_length(hidden)
    kw.add_block_count(layers)
    kw.add_feed_forward_length([ff if i < first_shared else 2 * ff for i in range(layers)])
    kw.add_head_count(d["heads"])
    kw.add_head_count_kv(d["kv_heads"])
    # As the converter writes them: the global layers' head width as the model's, the sliding
    # layers' as the "swa" one; the global layers turn their whole head, with frequency factors
    # that leave all but the first quarter of it unturned.
    kw.add_key_length(d["global_head_dim"])
    kw.add_value_length(d["global_head_dim"])
    kw.add_key_length_swa(d["head_dim"])
    kw.add_value_length_swa(d["head_dim"])
    kw.add_rope_dimension_count(d["global_head_dim"])
    kw.add_rope_dimension_count_swa(d["head_dim"])
    kw.add_layer_norm_rms_eps(d["rms_eps"])
    kw.add_rope_freq_base(d["rope_theta"])
    kw.add_rope_freq_base_swa(d["rope_local_theta"])
    kw.add_final_logit_softcapping(d["logit_cap"])
    kw.add_sliding_window(d["window"])
    kw.add_sliding_window_pattern(sliding)
    kw.add_shared_kv_layers(d["shared_layers"])
    kw.add_embedding_length_per_layer_input(d["per_layer"])
    kw.add_vocab_size(d["vocabulary"])
    kw.add_string("tokenizer.ggml.model", "none")

    per_layer_width = d["per_layer"] * layers
    turned = int(d["global_head_dim"] * d["global_rotary_fraction"] / 2)
    w.constant("rope_freqs.weight", [1.0] * turned + [1e30] * (d["global_head_dim"] // 2 - turned))
    w.matrix("token_embd.weight", d["vocabulary"], hidden)  # tied: the output head too
    w.matrix("per_layer_token_embd.weight", d["vocabulary"], per_layer_width, read_rows=1)
    w.matrix("per_layer_model_proj.weight", per_layer_width, hidden)
    w.vector("per_layer_proj_norm.weight", [d["per_layer"]], 1.0, 0.1)
    for i in range(layers):
        b = f"blk.{i}."
        head_dim = d["head_dim"] if sliding[i] else d["global_head_dim"]
        width = ff if i < first_shared else 2 * ff
        w.matrix(b + "attn_q.weight", d["heads"] * head_dim, hidden)
        w.vector(b + "attn_q_norm.weight", [head_dim], 1.0, 0.1)
        if i < first_shared:  # the sharing layers have no key and value projections
            w.matrix(b + "attn_k.weight", d["kv_heads"] * head_dim, hidden)
            w.matrix(b + "attn_v.weight", d["kv_heads"] * head_dim, hidden)
            w.vector(b + "attn_k_norm.weight", [head_dim], 1.0, 0.1)
        w.matrix(b + "attn_output.weight", hidden, d["heads"] * head_dim)
        for norm in ("attn_norm", "post_attention_norm", "ffn_norm", "post_ffw_norm", "post_norm"):
            w.vector(b + norm + ".weight", [hidden], 1.0, 0.1)
        gemma_mlp_and_per_layer_gate(w, b, width, hidden, d["per_layer"])
        w.vector(b + "layer_output_scale.weight", [1], 1.0, 0.0)
    w.vector("output_norm.weight", [hidden], 1.0, 0.1)
    return arch


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("gguf_py")
    parser.add_argument("shape", choices=sorted(SHAPES))
    parser.add_argument("output")
    parser.add_argument("--layers", type=int, default=0)
    args = parser.parse_args()
    sys.path.insert(0, args.gguf_py)
    import gguf

    d = SHAPES[args.shape]
    layers = args.layers or d["layers"]
    if layers < 1:
        raise SystemExit("random_gguf: --layers must be at least 1")
    builders = {"qwen3.5-2b": ("qwen35", qwen35), "gemma3n-e2b": ("gemma3n", gemma3n), "gemma4-e2b": ("gemma4", gemma4)}
    arch, build = builders[args.shape]
    w = Writer(gguf, args.output, arch)
    build(w, d, layers)
    w.write()
    print(f"expect {args.shape} layers={layers} params={w.params} bytes={w.bytes} streamed={w.bytes - w.unread}")


if __name__ == "__main__":
    main()
