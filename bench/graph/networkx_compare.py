#!/usr/bin/env python3
"""Times the graph benchmark's operations with networkx on the same generated graph.

Usage: networkx_compare.py GRAPH_FILE

GRAPH_FILE is written by graph_bench: one line "N <id> <title>" per note (most recently
updated first), one line "E <edge id> <source id> <target id> <relation>" per edge, one line
"C <centre id>" per subgraph centre and one line "P <start id> <end id>" per path query.
Prints one JSON object with the mean CPU seconds per operation and the memory of the graph.
"""

import json
import random
import sys
import time
import tracemalloc

import networkx as nx


def read_graph_file(path):
    notes, edges, centres, pairs = [], [], [], []
    with open(path, encoding="utf-8") as source:
        for line in source:
            kind, _, rest = line.rstrip("\n").partition(" ")
            if kind == "N":
                note_id, _, title = rest.partition(" ")
                notes.append((note_id, title))
            elif kind == "E":
                edges.append(tuple(rest.split(" ")))
            elif kind == "C":
                centres.append(rest)
            elif kind == "P":
                pairs.append(tuple(rest.split(" ")))
    return notes, edges, centres, pairs


def load(notes, edges):
    graph = nx.MultiDiGraph()
    graph.add_nodes_from(
        (note_id, {"title": title, "note_type": "note", "domains": []}) for note_id, title in notes
    )
    for edge_id, source, target, relation in edges:
        # Same rule as the engine: one edge per (source, target, relation).
        if not graph.has_edge(source, target, key=relation):
            graph.add_edge(source, target, key=relation, id=edge_id)
    return graph


def graph_data(graph):
    nodes = [
        {
            "id": node,
            "label": data["title"],
            "noteType": data["note_type"],
            "linkCount": graph.degree(node),
            "domains": list(data["domains"]),
        }
        for node, data in graph.nodes(data=True)
    ]
    edges = [
        {"source": source, "target": target, "relation": key}
        for source, target, key in graph.edges(keys=True)
    ]
    return nodes, edges


def subgraph(graph, undirected, centre, depth):
    reached = nx.single_source_shortest_path_length(undirected, centre, cutoff=depth)
    nodes = [
        {"id": node, "label": graph.nodes[node]["title"], "linkCount": graph.degree(node)}
        for node in reached
    ]
    edges = [
        {"source": source, "target": target, "relation": key}
        for source, target, key in graph.subgraph(reached).edges(keys=True)
    ]
    return nodes, edges


def statistics(graph, undirected, rng):
    degrees = [(node, graph.degree(node)) for node in graph.nodes]
    orphans = sum(1 for _, degree in degrees if degree == 0)
    hubs = sorted(degrees, key=lambda item: -item[1])[:5]
    ids = list(graph.nodes)
    scores = dict.fromkeys(ids, 0.0)
    samples = 0
    for _ in range(300):
        if samples >= 100:
            break
        first, second = rng.choice(ids), rng.choice(ids)
        if first == second:
            continue
        try:
            path = nx.shortest_path(undirected, first, second)
        except nx.NetworkXNoPath:
            continue
        samples += 1
        for inner in path[1:-1]:
            scores[inner] += 1.0
    bridges = sorted(scores.items(), key=lambda item: -item[1])[:5]
    return orphans, hubs, bridges


def mean_seconds(operation, repeats):
    start = time.process_time()
    for index in range(repeats):
        operation(index)
    return (time.process_time() - start) / repeats


def main():
    notes, edges, centres, pairs = read_graph_file(sys.argv[1])

    tracemalloc.start()
    graph = nx.MultiDiGraph()
    graph.add_nodes_from(
        (note_id, {"title": title, "note_type": "note", "domains": []}) for note_id, title in notes
    )
    after_nodes = tracemalloc.get_traced_memory()[0]
    graph = load(notes, edges)
    after_all = tracemalloc.get_traced_memory()[0]
    tracemalloc.stop()
    node_bytes = after_nodes / len(notes)
    edge_bytes = (after_all - node_bytes * len(notes)) / max(len(edges), 1)

    undirected = graph.to_undirected(as_view=True)
    rng = random.Random(7)
    results = {
        "load": mean_seconds(lambda _: load(notes, edges), 3),
        "graph_data": mean_seconds(lambda _: graph_data(graph), 3),
        "subgraph": mean_seconds(
            lambda i: subgraph(graph, undirected, centres[i % len(centres)], 2), len(centres)
        ),
        "shortest_path": mean_seconds(
            lambda i: nx.shortest_path(undirected, *pairs[i % len(pairs)]), len(pairs)
        ),
        "statistics": mean_seconds(lambda _: statistics(graph, undirected, rng), 3),
        "bytes_per_node": node_bytes,
        "bytes_per_edge": edge_bytes,
        "version": nx.__version__,
    }
    json.dump(results, sys.stdout)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
