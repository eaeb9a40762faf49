#!/usr/bin/env python3
"""Makes every hostile case (tests/hostile/cases_*.py) and reads it with decodeimg or metadump from a
build tree, each under a memory cap of 400 MB + 8 x the file's size (plus the case's picture budget) and
a processor-time cap of 10 s (a sanitized tool gets a quarter more memory and three times the time).
A case fails on a crash, a signal, a sanitizer report, a cap passed, a hang,
a generator that no longer builds its file, or an outcome other than the case expects.

    run.py --build build-ci                     every case at the sizes it was found at
    run.py --build build -k tiff- --scale 10    the TIFF cases at ten times those sizes
    run.py --build build --keep /tmp/h --list   only make the files, and name them
"""

import argparse
import concurrent.futures
import ctypes
import gc
import importlib.util
import mmap
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from hostile import CASES  # noqa: E402

MB = 1 << 20
BASE_MEMORY = 400 * MB
MEMORY_PER_FILE_BYTE = 8
PROCESSOR_SECONDS = 10
# A process blocked without using the processor (an open that never returns) is a hang too; on a busy
# machine a case may take several times its processor time.
WALL_TIME_FACTOR = 4
# AddressSanitizer keeps a shadow byte for every eight, red zones around blocks and its own tables, and
# checks every access: a sanitized tool gets more memory and three times the processor time.
SANITIZED_MEMORY_FACTOR = 1.25
SANITIZED_MEMORY_BASE = 64 * MB
SANITIZED_TIME_FACTOR = 3
# Without a sanitizer the address space is capped too, well above the verdict's cap, so a runaway case
# cannot take the machine's memory before it is judged; the slack covers the libraries mapped.
ADDRESS_SPACE_SLACK = 2048 * MB
# Sanitizer deaths must not pass for a reader's refusal, which exits 1.
SANITIZER_EXIT = 86


def load_cases():
    for path in sorted(HERE.glob("cases_*.py")):
        spec = importlib.util.spec_from_file_location(path.stem, path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)


def is_sanitized(tool: Path) -> bool:
    with open(tool, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as data:
        return data.find(b"__asan_init") >= 0


def memory_cap(case, file_size, sanitized):
    cap = BASE_MEMORY + MEMORY_PER_FILE_BYTE * file_size + case.picture_budget
    return int(cap * SANITIZED_MEMORY_FACTOR) + SANITIZED_MEMORY_BASE if sanitized else cap


def sanitizer_option_path(path):
    """The sanitizers cut their options at blanks and colons: the path goes in quotes of a kind it does not hold."""
    text = str(path)
    return f'"{text}"' if "'" in text else f"'{text}'"


def environment(cap, sanitized):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    if sanitized:
        common = f"exitcode={SANITIZER_EXIT}"
        env["ASAN_OPTIONS"] = (f"{common}:detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=32:"
                               f"hard_rss_limit_mb={cap // MB}")
        suppressions = sanitizer_option_path(HERE.parent / "lsan.supp")
        env["LSAN_OPTIONS"] = f"{common}:suppressions={suppressions}:print_suppressions=0"
        env["UBSAN_OPTIONS"] = f"{common}:halt_on_error=1:print_stacktrace=1"
    return env


def processor_seconds(sanitized):
    return PROCESSOR_SECONDS * (SANITIZED_TIME_FACTOR if sanitized else 1)


def wall_seconds(sanitized):
    return WALL_TIME_FACTOR * processor_seconds(sanitized)


def limits(cap, sanitized):
    def apply():
        seconds = processor_seconds(sanitized)
        resource.setrlimit(resource.RLIMIT_CPU, (seconds, seconds + 2))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if not sanitized:
            space = cap + ADDRESS_SPACE_SLACK
            resource.setrlimit(resource.RLIMIT_AS, (space, space))
    return apply


class Result:
    def __init__(self, case, problems, summary):
        self.case, self.problems, self.summary = case, problems, summary

    @property
    def passed(self):
        return not self.problems


def run_tool(tool, args, file, cap, sanitized, stderr_path):
    with open(stderr_path, "wb") as stderr:
        started = time.monotonic()
        process = subprocess.Popen([str(tool), *args, str(file)], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=stderr, env=environment(cap, sanitized),
                                   preexec_fn=limits(cap, sanitized))
        hung = False
        while True:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() - started > wall_seconds(sanitized):
                process.kill()
                hung = True
            time.sleep(0.02)
    process.returncode = 0  # reaped above; keeps Popen from waiting again
    return status, usage, hung


def judge(case, status, usage, hung, cap, message):
    problems = []
    peak = usage.ru_maxrss * 1024
    seconds = usage.ru_utime + usage.ru_stime
    if hung:
        problems.append("still running long after its processor time was up")
    elif os.WIFSIGNALED(status):
        number = os.WTERMSIG(status)
        why = " (processor-time cap passed)" if number == signal.SIGXCPU else ""
        problems.append(f"ended by {signal.Signals(number).name}{why}")
    exit_code = os.WEXITSTATUS(status) if os.WIFEXITED(status) else None
    if exit_code == SANITIZER_EXIT:
        problems.append("sanitizer report")
    elif exit_code not in (None, 0, 1):
        problems.append(f"exit status {exit_code}")
    if peak > cap:
        problems.append(f"memory cap passed: {peak // MB} MB > {cap // MB} MB")
    if exit_code == 1 and not message and not case.quiet_refusal:
        problems.append("refused without a message")
    if exit_code == 0 and case.outcome == "refused":
        problems.append("read as a picture, but the case expects a refusal")
    if exit_code == 1 and case.outcome == "picture":
        problems.append("refused, but the case expects a picture")
    if exit_code == 1 and case.message and not re.search(case.message, message):
        problems.append(f"message does not match /{case.message}/")
    outcome = "picture" if exit_code == 0 else f"refused: {message}" if exit_code == 1 else "failed"
    summary = f"{peak / MB:7.1f} MB of {cap // MB} MB, {seconds:5.2f} s, {outcome}"
    return problems, summary


def make_file(case, folder, scale):
    """The case's file, or the reason its generator no longer builds it."""
    try:
        data = case.make(scale)
        if not isinstance(data, (bytes, bytearray)):
            raise TypeError(f"the generator returned {type(data).__name__}, not bytes")
    except Exception as error:  # a generator that no longer builds its case fails the case
        return None, f"generator: {type(error).__name__}: {error}"
    file = folder / f"{case.name}{case.suffix}"
    file.write_bytes(data)
    return file, None


def give_back_freed_memory():
    """A child's peak memory counts what this process held when it was forked, so the generators' bytes
    go back to the system before any tool starts."""
    gc.collect()
    try:
        ctypes.CDLL("libc.so.6").malloc_trim(0)
    except OSError:
        pass


def run_case(case, file, build, folder, sanitized_tools):
    tool = build / "tools" / case.tool
    sanitized = sanitized_tools[case.tool]
    size = file.stat().st_size
    cap = memory_cap(case, size, sanitized)
    stderr_path = folder / f"{case.name}.stderr"
    status, usage, hung = run_tool(tool, case.args, file, cap, sanitized, stderr_path)
    text = stderr_path.read_text(errors="replace")
    message = text.strip().splitlines()[-1].strip() if text.strip() else ""
    problems, summary = judge(case, status, usage, hung, cap, message)
    if problems and text.strip():
        summary += "\n    " + "\n    ".join(text.strip().splitlines()[-12:])
    return Result(case, problems, f"{size / 1024:9.1f} KB, {summary}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, type=Path, help="build tree with tools/decodeimg and metadump")
    parser.add_argument("-k", dest="patterns", action="append", default=[], help="run cases whose name has this")
    parser.add_argument("--scale", type=int, default=1, help="multiply the cases' sizes (default 1)")
    parser.add_argument("--keep", type=Path, help="make the files in this folder and leave them there")
    parser.add_argument("--list", action="store_true", help="make the files and list them, read nothing")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    options = parser.parse_args()

    load_cases()
    cases = [c for c in CASES if not options.patterns or any(p in c.name for p in options.patterns)]
    if options.patterns and not cases:
        print("no case matches", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="hostile-") as scratch:
        folder = options.keep or Path(scratch)
        folder.mkdir(parents=True, exist_ok=True)
        if options.list:
            for c in cases:
                data = c.make(options.scale)
                (folder / f"{c.name}{c.suffix}").write_bytes(data)
                print(f"{folder / (c.name + c.suffix)}  {len(data)} bytes  {c.tool} {' '.join(c.args)}  {c.doc}")
            return 0
        build = options.build.resolve()
        sanitized_tools = {tool: is_sanitized(build / "tools" / tool) for tool in {c.tool for c in cases}}
        made = [(c, *make_file(c, folder, options.scale)) for c in cases]
        give_back_freed_memory()
        results = []
        with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
            futures = [pool.submit(run_case, c, file, build, folder, sanitized_tools) for c, file, _ in made if file]
            results += [Result(c, [failure], "not made") for c, file, failure in made if not file]
            for result in results:
                print(f"FAIL {result.case.name:48} {result.summary}\n     -> {result.problems[0]}", flush=True)
            for future in futures:
                result = future.result()
                results.append(result)
                verdict = "ok  " if result.passed else "FAIL"
                print(f"{verdict} {result.case.name:48} {result.summary}", flush=True)
                for problem in result.problems:
                    print(f"     -> {problem}", flush=True)
    failed = sum(not r.passed for r in results)
    print(f"hostile inputs: {len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
