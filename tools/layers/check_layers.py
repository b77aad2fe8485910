#!/usr/bin/env python3
"""Counts the #include edges of src/ that point up the layers, the include
cycles of three or more units, and the pairs of units that include each
other. A header and its source are one unit.

    platform  <-  native wrappers, events, pdf  <-  model  <-  utils
              <-  skins  <-  components  <-  views  <-  app

Each layer includes only itself and the layers below it, and includes go one
way. Exits non-zero when an upward edge, a cycle of three or more units or a
pair that KEPT_PAIRS does not name is found; --list names them.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

# Longest prefix first; a path outside every prefix has no layer and is reported.
LAYERS = [
    ("platform/", 0, "platform"),
    ("com/vemtik/", 1, "native wrappers"),
    ("com/events/", 1, "events"),
    ("com/pdf/", 1, "pdf"),
    ("com/model/", 2, "model"),
    ("com/utils/", 3, "utils"),
    ("skins/", 4, "skins"),
    ("com/components/", 5, "components"),
    ("com/views/", 6, "views"),
    ("app/", 7, "app"),
    # The application object.
    ("com/TOVRA", 7, "app"),
]

# Pairs of units that include each other on purpose: two halves of one thing.
# Any other pair fails the check; make the dependency one way instead.
KEPT_PAIRS = {
    ("platform/ui/Popup", "platform/ui/PopupManager"):
        "one open/close protocol: each drives the other's private state as its friend",
    ("com/components/popups/voice/ListenInClueTab",
     "com/components/popups/voice/ListenInSearchPopup"):
        "the pop-up's own Clue page, kept in a file of its own; it works the pop-up's list",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def layer_of(unit):
    for prefix, rank, name in LAYERS:
        if unit.startswith(prefix):
            return rank, name
    return None, None


def read_units(src):
    """Maps each unit (path without extension, relative to src/) to the
    units it includes."""
    files = []
    for root, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".cpp")):
                files.append(os.path.relpath(os.path.join(root, name), src))
    known = {f for f in files}
    by_base = defaultdict(list)
    for f in files:
        by_base[os.path.basename(f)].append(f)

    def resolve(including, target):
        here = os.path.normpath(os.path.join(os.path.dirname(including), target))
        if here in known:
            return here
        rooted = os.path.normpath(target)
        if rooted in known:
            return rooted
        # Bare names found through the include path: only when unambiguous.
        same = [f for f in by_base.get(os.path.basename(target), []) if f.endswith(rooted)]
        return same[0] if len(same) == 1 else None

    edges = defaultdict(set)
    for f in files:
        unit = os.path.splitext(f)[0]
        edges.setdefault(unit, set())
        with open(os.path.join(src, f), encoding="utf-8", errors="replace") as text:
            for target in INCLUDE.findall(text.read()):
                found = resolve(f, target)
                if found is None:
                    continue
                other = os.path.splitext(found)[0]
                if other != unit:
                    edges[unit].add(other)
    return edges


def strongly_connected(edges):
    """Tarjan's algorithm, iterative (the graph is deep enough to hit the
    recursion limit)."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                result.append(sorted(component))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("src", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "..", "src"))
    parser.add_argument("--list", action="store_true", help="name every upward edge and cycle")
    args = parser.parse_args()

    edges = read_units(os.path.normpath(args.src))
    upward, unplaced = [], set()
    for unit, targets in sorted(edges.items()):
        rank, name = layer_of(unit)
        if rank is None:
            unplaced.add(unit)
            continue
        for target in sorted(targets):
            other_rank, other_name = layer_of(target)
            if other_rank is None:
                unplaced.add(target)
            elif other_rank > rank:
                upward.append((unit, name, target, other_name))

    cycles = [c for c in strongly_connected(edges) if len(c) >= 3]
    two_cycles = [c for c in strongly_connected(edges) if len(c) == 2]
    new_pairs = [c for c in two_cycles if tuple(c) not in KEPT_PAIRS]
    gone = sorted(set(KEPT_PAIRS) - {tuple(c) for c in two_cycles})

    print(f"units: {len(edges)}, include edges: {sum(len(t) for t in edges.values())}")
    print(f"upward edges: {len(upward)}")
    print(f"cycles of three or more units: {len(cycles)}"
          + (f" (largest {max(len(c) for c in cycles)} units)" if cycles else ""))
    print(f"pairs that include each other: {len(two_cycles)} ({len(new_pairs)} not kept on purpose)")
    if unplaced:
        print(f"units outside every layer: {len(unplaced)}")
    if args.list or upward or cycles or unplaced or new_pairs:
        for unit, name, target, other_name in upward:
            print(f"  up: {unit} ({name}) -> {target} ({other_name})")
        for cycle in cycles:
            print(f"  cycle of {len(cycle)}: " + ", ".join(cycle))
        for unit in sorted(unplaced):
            print(f"  no layer: {unit}")
        for pair in new_pairs:
            print("  pair: " + ", ".join(pair))
    if args.list:
        for pair in two_cycles:
            if tuple(pair) in KEPT_PAIRS:
                print("  kept pair: " + ", ".join(pair) + " (" + KEPT_PAIRS[tuple(pair)] + ")")
    # A kept pair that is one way by now should leave the list.
    for pair in gone:
        print("  kept pair no longer includes each other: " + ", ".join(pair))
    return 1 if upward or cycles or unplaced or new_pairs else 0


if __name__ == "__main__":
    sys.exit(main())
