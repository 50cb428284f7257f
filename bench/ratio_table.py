"""Prints a hyperfine JSON export as a Markdown table: each command's median wall time and
mean CPU time (user + system, all threads), and both as ratios to the first command's.

    python3 bench/ratio_table.py RESULTS.json
"""
import json
import statistics
import sys


def figures(result):
    # hyperfine keeps every run's wall time, and the means of the CPU times.
    return statistics.median(result["times"]), result["user"] + result["system"]


def main(path):
    results = json.load(open(path))["results"]
    baseline = results[0]["command"]
    base_wall, base_cpu = figures(results[0])
    print(f"| command | wall (median) | CPU user+sys (mean) | wall / {baseline} | CPU / {baseline} |")
    print("|---|---:|---:|---:|---:|")
    for result in results:
        wall, cpu = figures(result)
        cpu_ratio = cpu / base_cpu if base_cpu > 0 else float("nan")
        print(f"| {result['command']} | {wall:.3f} s | {cpu:.3f} s | {wall / base_wall:.2f} | {cpu_ratio:.2f} |")


if __name__ == "__main__":
    main(sys.argv[1])
