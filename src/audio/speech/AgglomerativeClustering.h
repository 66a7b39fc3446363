#pragma once

#include <cstddef>
#include <vector>

namespace tanvo::speech {

struct ClusteringOptions {
    // Clusters whose average cosine distance is at most this are merged.
    float threshold = 0.65f;
    // When above 0: merge until exactly this many clusters remain, whatever the threshold.
    int requestedClusters = 0;
    // When above 0: after the threshold, go on merging until at most this many remain.
    int maximumClusters = 0;
};

// Agglomerative hierarchical clustering of embeddings with average linkage on cosine distance
// (the nearest-neighbour-chain algorithm: O(n²) time and memory). Returns one cluster index per
// embedding; clusters are numbered 0, 1, ... in the order of their first member. Embeddings of
// zero length or of a length other than the first one's are as far as possible from all others
// (distance 2). Empty for no embeddings.
std::vector<int> clusterEmbeddings(const std::vector<std::vector<float>>& embeddings, const ClusteringOptions& options);

}  // namespace tanvo::speech
