/*
 * Groups embeddings by repeatedly joining the closest clusters. Each vector is scaled to unit
 * length, the cosine distance of each pair fills a condensed matrix, and the complete merge tree
 * is built from it and sorted by distance. The options then decide how many of those merges, taken
 * from the front of the list, are replayed in a union-find, whose roots become the labels.
 * Building the tree overwrites the matrix, so the distances cannot be read again afterwards.
 */
#include "audio/speech/AgglomerativeClustering.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tanvo::speech {
namespace {

// Joins the clusters in slots `a` and `b`, with a < b. A slot is the index of an embedding inside
// its cluster, so findRoot can turn it into the cluster's current root.
struct Merge {
    std::size_t a;
    std::size_t b;
    double distance;
};

// Condensed symmetric matrix of pairwise distances.
class DistanceMatrix {
public:
    explicit DistanceMatrix(std::size_t n) : m_n(n), m_values(n * (n - 1) / 2) {}
    double& at(std::size_t i, std::size_t j)
    {
        if (i > j)
            std::swap(i, j);
        // Rows hold just the entries right of the diagonal. With n = 4, the pair (1, 3) lands at 4
        // - 1 + 1 = 4, after (0,1), (0,2), (0,3) and (1,2). The diagonal has no slot, so i and j
        // must differ.
        return m_values[i * m_n - i * (i + 1) / 2 + (j - i - 1)];
    }

private:
    std::size_t m_n;
    std::vector<double> m_values;
};

// An empty entry marks an embedding that has no direction or the wrong length. The list must not
// be empty, since the first embedding sets the dimension.
std::vector<std::vector<double>> unitVectors(const std::vector<std::vector<float>>& embeddings)
{
    std::vector<std::vector<double>> units(embeddings.size());
    const std::size_t dimension = embeddings.front().size();
    for (std::size_t i = 0; i < embeddings.size(); ++i) {
        if (embeddings[i].size() != dimension)
            continue;
        double norm = 0;
        for (float v : embeddings[i])
            norm += double(v) * v;
        if (norm <= 0)
            continue;
        norm = std::sqrt(norm);
        units[i].reserve(dimension);
        for (float v : embeddings[i])
            units[i].push_back(v / norm);
    }
    return units;
}

// The merges of the full dendrogram, by the nearest-neighbour chain; for a reducible linkage
// such as the average, sorting them by distance gives the dendrogram of the naive algorithm.
std::vector<Merge> dendrogram(DistanceMatrix& distances, std::size_t n)
{
    std::vector<std::size_t> size(n, 1);
    std::vector<bool> active(n, true);
    std::vector<std::size_t> chain;
    std::vector<Merge> merges;
    merges.reserve(n - 1);
    std::size_t remaining = n;
    while (remaining > 1) {
        if (chain.empty())
            for (std::size_t i = 0; i < n; ++i)
                if (active[i]) {
                    chain.push_back(i);
                    break;
                }
        while (true) {
            const std::size_t x = chain.back();
            // `n` stands for "no previous", as it is no valid slot.
            const std::size_t previous = chain.size() > 1 ? chain[chain.size() - 2] : n;
            std::size_t nearest = previous;
            // Starting from the previous element and replacing it only on a strictly smaller
            // distance makes ties go back to it; otherwise equal distances could send the chain
            // round in circles.
            double best = previous < n ? distances.at(x, previous) : std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < n; ++i) {
                if (!active[i] || i == x)
                    continue;
                const double d = distances.at(x, i);
                if (d < best) {
                    best = d;
                    nearest = i;
                }
            }
            // The two last elements are each other's nearest, so they merge. The rest of the chain
            // stays valid for the next round.
            if (nearest == previous && previous < n) {
                chain.pop_back();
                chain.pop_back();
                // Average linkage update (Lance-Williams); the merged cluster keeps slot `keep`.
                const std::size_t keep = std::min(x, previous);
                const std::size_t gone = std::max(x, previous);
                for (std::size_t i = 0; i < n; ++i) {
                    if (!active[i] || i == keep || i == gone)
                        continue;
                    // Weights by the sizes before the merge, so `size[keep]` may grow only after
                    // this loop. Sizes 2 and 1 at distances 0.3 and 0.6 give (0.6 + 0.6) / 3 =
                    // 0.4.
                    distances.at(keep, i) = (double(size[keep]) * distances.at(keep, i) +
                                             double(size[gone]) * distances.at(gone, i)) /
                                            double(size[keep] + size[gone]);
                }
                size[keep] += size[gone];
                active[gone] = false;
                merges.push_back({keep, gone, best});
                --remaining;
                break;
            }
            chain.push_back(nearest);
        }
    }
    // The chain finds merges out of distance order, while the caller stops at the first one it
    // rejects.
    std::stable_sort(merges.begin(), merges.end(), [](const Merge& l, const Merge& r) { return l.distance < r.distance; });
    return merges;
}

std::size_t findRoot(std::vector<std::size_t>& parent, std::size_t i)
{
    while (parent[i] != i) {
        // Points each visited node at its grandparent, which shortens later lookups.
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

}  // namespace

std::vector<int> clusterEmbeddings(const std::vector<std::vector<float>>& embeddings, const ClusteringOptions& options)
{
    const std::size_t n = embeddings.size();
    if (n == 0)
        return {};
    if (n == 1)
        return {0};

    const auto units = unitVectors(embeddings);
    DistanceMatrix distances(n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            // Stays at 2 when either vector is unusable, even between two unusable ones.
            double d = 2.0;
            if (!units[i].empty() && !units[j].empty()) {
                double dot = 0;
                for (std::size_t k = 0; k < units[i].size(); ++k)
                    dot += units[i][k] * units[j][k];
                // Rounding can push the dot product of equal vectors slightly above 1.
                d = std::clamp(1.0 - dot, 0.0, 2.0);
            }
            distances.at(i, j) = d;
        }

    const std::vector<Merge> merges = dendrogram(distances, n);
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    std::size_t clusters = n;
    for (const Merge& merge : merges) {
        bool apply;
        // A requested count overrides both the threshold and the maximum. With 5 embeddings and 2
        // requested, three merges apply; a request of n or more applies none.
        if (options.requestedClusters > 0)
            apply = clusters > std::size_t(options.requestedClusters);
        else
            apply = merge.distance <= options.threshold ||
                    (options.maximumClusters > 0 && clusters > std::size_t(options.maximumClusters));
        if (!apply)
            break;
        const std::size_t a = findRoot(parent, merge.a);
        const std::size_t b = findRoot(parent, merge.b);
        if (a != b) {
            // The smaller index stays root, so a root is its cluster's first member.
            parent[std::max(a, b)] = std::min(a, b);
            --clusters;
        }
    }

    std::vector<int> labels(n, -1);
    std::vector<int> numberOfRoot(n, -1);
    int nextNumber = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t root = findRoot(parent, i);
        // Numbers are handed out on first sight: roots 0, 1, 0, 3 become labels 0, 1, 0, 2.
        if (numberOfRoot[root] < 0)
            numberOfRoot[root] = nextNumber++;
        labels[i] = numberOfRoot[root];
    }
    return labels;
}

}  // namespace tanvo::speech
