#!/usr/bin/env python3
"""Writes cmake/function-order.txt: the till's functions that run from start
to the table map, then those of a service round, each part sorted by name.

Optimised Linux builds place these functions together at the front of the
program's code (cmake/ReleaseLinking.cmake). The kernel maps code in blocks
of 64 kB around each page the program touches, so start-up code spread over
the whole program keeps nearly all of it resident; gathered, a fifth of it.

Run by `./dev order` after the benchmarks are built. It runs the benchmark
till under callgrind against the benchmarks' own back ends, once to the map
(with the catalogue and a refresh) and once through four service rounds. A
list that has grown stale costs only locality: names that no longer exist
are ignored, new functions land behind the list.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH = os.path.join(ROOT, "build", "bench", "bench")
TILL = os.path.join(BENCH, "vaskorine_bench_till")
OUT = os.path.join(ROOT, "cmake", "function-order.txt")

ENTRY = re.compile(r"(c?)(ob|fn)=\((\d+)\)(?: (.*))?")


def executed_functions(profile, program):
    """Names of the functions of `program` that ran."""
    names = {"ob": {}, "fn": {}}
    current = None
    seen, order = set(), []
    with open(profile, errors="replace") as lines:
        for line in lines:
            m = ENTRY.match(line)
            if not m:
                continue
            called, kind, number, name = m.groups()
            if name:
                names[kind][number] = name.strip()
            if called:
                continue
            if kind == "ob":
                current = names["ob"].get(number, "")
                continue
            if not current.endswith(program):
                continue
            # "'2" marks a recursion depth; bare addresses have no symbol.
            function = names["fn"].get(number, "").split("'")[0]
            if function and not function.startswith("0x") and "(" not in function and function not in seen:
                seen.add(function)
                order.append(function)
    return order


def with_aliases(functions):
    """`functions`, each followed by the other names of its code.

    GCC folds identical functions into one (a lambda's destructor, a clone
    of a shared_ptr helper in several instantiations) and keeps the others
    as aliases; the code's section is named after one of them, and the
    profile may name it by another. Listing all names places the section.
    """
    symbols = subprocess.run(["nm", "--defined-only", TILL], capture_output=True, text=True, check=True).stdout
    by_address, address_of = {}, {}
    for line in symbols.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTwW":
            by_address.setdefault(parts[0], []).append(parts[2])
            address_of[parts[2]] = parts[0]
    listed, seen = [], set()
    for function in functions:
        for name in [function] + sorted(by_address.get(address_of.get(function), [])):
            if name not in seen:
                seen.add(name)
                listed.append(name)
    return listed


def start_server(*arguments):
    server = subprocess.Popen([os.path.join(BENCH, "bench_startup_memory"), *arguments],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return server, server.stdout.readline().split()


def profile(arguments, directory, name):
    out = os.path.join(directory, name)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", VASKORINE_BENCH_ROUNDS="4", VASKORINE_BENCH_READY_MS="60000")
    subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out, TILL] + arguments,
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return executed_functions(out, os.path.basename(TILL))


def main():
    if not os.path.exists(TILL):
        sys.exit("build the benchmarks first (./dev order does)")
    sections = subprocess.run(["readelf", "-SW", TILL], capture_output=True, text=True).stdout
    if sections.count(" .text") != 1 or ".text.vaskorine_order" in sections:
        sys.exit("the till is linked in its start-up order; callgrind would not name its functions (./dev order)")
    servers = []
    paper = tempfile.TemporaryDirectory()  # the virtual printer's receipts
    try:
        server, (url,) = start_server("--serve")
        servers.append(server)
        demo, (demo_url, printer_port) = start_server("--serve-demo", paper.name)
        servers.append(demo)
        with tempfile.TemporaryDirectory() as directory:
            started = time.monotonic()
            to_map = profile(["--app", url], directory, "app.out")
            service = profile(["--loop", demo_url, printer_port], directory, "loop.out")
        # Sorted within each part: callgrind writes functions in no useful
        # order, and a sorted list changes only where the code did.
        seen = set(to_map)
        in_service = sorted(f for f in service if f not in seen)
        order = with_aliases(sorted(to_map) + in_service)
        with open(OUT, "w") as out:
            out.write("# Generated by bench/function_order.py (./dev order): the till's functions\n"
                      "# from start to the table map, then those of a service round.\n")
            out.write("\n".join(order) + "\n")
        print(f"{len(to_map)} functions to the map, {len(in_service)} more in service, "
              f"{len(order) - len(to_map) - len(in_service)} other names of their code, "
              f"written to {os.path.relpath(OUT, ROOT)} in {time.monotonic() - started:.0f} s")
    finally:
        for s in servers:
            s.terminate()
            s.wait()
        paper.cleanup()


if __name__ == "__main__":
    main()
