#!/usr/bin/python3
"""Writes a GGUF file of random weights with the dimensions bench_engine gives a model shape, for
llama.cpp's bench tool: every matrix in Q4_0 blocks (32 weights, one half-float scale: 4.5 bits a
weight, as the engine's 4-bit groups of 64 with half-float scale and bias), every vector in float32
(as llama.cpp's converter keeps them), a vocabulary of the model's size without a tokenizer (the
bench tool draws token ids at random).

Usage: random_gguf.py <gguf-py folder> <shape> <output.gguf> [--layers N]
Prints one line "expect <shape> layers=<N> params=<P> bytes=<B>": the parameter count and the
tensor bytes the file holds, which the caller checks against what the peer reports it loaded.
"""

import argparse
import sys

import numpy as np

# The dimensions of bench_engine.cpp's `Dimensions` (Qwen 3.5 2B, text model); keep them equal.
QWEN35_2B = dict(hidden=2048, layers=24, intermediate=6144, vocabulary=248320, heads=8, kv_heads=2,
                 head_dim=256, key_heads=16, value_heads=16, key_dim=128, value_dim=128, kernel=4,
                 interval=4, rope_theta=10000000.0, rotary_fraction=0.25, rms_eps=1e-6)

SHAPES = {"qwen3.5-2b": QWEN35_2B}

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
        self.seed = 1

    def matrix(self, name, rows, columns):
        """A rows x columns matrix (ggml's ne = {columns, rows}) in Q4_0."""
        if columns % Q4_0_BLOCK:
            raise SystemExit(f"random_gguf: {name} has {columns} columns, not a multiple of {Q4_0_BLOCK}")
        byte_shape = (rows, columns // Q4_0_BLOCK * Q4_0_BYTES)
        self._declare(name, "q4_0", byte_shape, rows * columns, rows * byte_shape[1], np.uint8,
                      self.gguf.GGMLQuantizationType.Q4_0)

    def vector(self, name, shape, base, spread):
        count = int(np.prod(shape))
        self._declare(name, ("f32", base, spread), tuple(shape), count, 4 * count, np.float32, None)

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
                rows, row_bytes = shape
                data = rng.integers(0, 256, size=shape, dtype=np.uint8)
                blocks = data.reshape(-1, Q4_0_BYTES)
                # Weights (q - 8) * d of about 0.3 / sqrt(columns), as bench_engine's groups.
                columns = row_bytes // Q4_0_BYTES * Q4_0_BLOCK
                d = 0.3 / np.sqrt(columns) / 7.5
                scales = (d * (1.0 + 0.2 * (rng.random(len(blocks)) - 0.5))).astype(np.float16)
                blocks[:, 0:2] = scales.view(np.uint8).reshape(-1, 2)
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
    builders = {"qwen3.5-2b": ("qwen35", qwen35)}
    arch, build = builders[args.shape]
    w = Writer(gguf, args.output, arch)
    build(w, d, layers)
    w.write()
    print(f"expect {args.shape} layers={layers} params={w.params} bytes={w.bytes}")


if __name__ == "__main__":
    main()
