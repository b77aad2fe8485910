#!/usr/bin/env node
// Phrases per second of a JavaScript date parser (chrono-node) over the same
// fixed list as bench_CreateActivityBench, next to ours when that benchmark
// is built. Optional: without node or chrono-node it says so and stops.
//
//   NODE_PATH=<folder with node_modules> node bench/chrono-compare.js [build dir]

'use strict';

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

let chrono;
try {
    chrono = require('chrono-node');
} catch (e) {
    console.log('chrono-node is not installed; nothing to compare.');
    process.exit(0);
}

// The list is read from the benchmark's source, so both run the same phrases.
function phrases() {
    const source = fs.readFileSync(path.join(__dirname, 'CreateActivityBench.cpp'), 'utf8');
    const start = source.indexOf('const QStringList &phrases()');
    const end = source.indexOf('};', start);
    const list = [];
    const literal = /QStringLiteral\("((?:[^"\\]|\\.)*)"\)/g;
    for (let m; (m = literal.exec(source.slice(start, end))) !== null;)
        list.push(m[1]);
    return list;
}

function chronoRate(list) {
    // The benchmark's fixed clock: 11 June 2025, 14:20 in Berlin.
    const ref = new Date(Date.UTC(2025, 5, 11, 12, 20));
    let found = 0;
    for (const p of list) found += chrono.parse(p, ref).length; // warm-up
    const rounds = [];
    for (let r = 0; r < 5; ++r) {
        let n = 0;
        const t0 = process.hrtime.bigint();
        while (process.hrtime.bigint() - t0 < 300000000n) {
            for (const p of list) found += chrono.parse(p, ref).length;
            n += list.length;
        }
        const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
        rounds.push(n / seconds);
    }
    rounds.sort((a, b) => a - b);
    return { rate: rounds[2], found };
}

function ourRate(buildDir) {
    const exe = path.join(buildDir, 'bench', 'bench_CreateActivityBench');
    if (!fs.existsSync(exe))
        return null;
    const out = execFileSync(exe, ['--benchmark_filter=^Execute$', '--benchmark_repetitions=5',
        '--benchmark_report_aggregates_only=true', '--benchmark_format=json'],
        { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    // Counters of the spread aggregates can be NaN, which JSON does not have.
    const median = JSON.parse(out.replace(/\bNaN\b/g, "null")).benchmarks.find((b) => b.aggregate_name === 'median');
    return median ? median.items_per_second : null;
}

const list = phrases();
const { rate } = chronoRate(list);
console.log(`chrono-node: ${Math.round(rate)} phrases/s over ${list.length} phrases`);
const ours = ourRate(process.argv[2] || path.join(__dirname, '..', 'build'));
if (ours === null) {
    console.log('bench_CreateActivityBench is not built; no ratio.');
} else {
    console.log(`createActivity(text, true): ${Math.round(ours)} phrases/s`);
    console.log(`ratio: ${(ours / rate).toFixed(2)} x chrono-node`);
}
