// The comparison job written with GAlib: one real gene, the distance |goal - x|
// minimised by the library's simple (generational) genetic algorithm with its
// usual real-valued operators, for a fixed number of generations.
//
//   galib_peer POPULATION GENERATIONS GOAL RANGE SEED
//
// The first population is drawn uniformly from [-RANGE, RANGE]. GAlib holds real
// genes as float and adds up the scores of a population in float, so RANGE must
// keep 1000 scores summable (1e34 does, 1e36 overflows to inf). Prints
// "offspring=N seconds=S best=X", the seconds measured around the generations only.
#define INSTANTIATE_REAL_GENOME  // GAlib's real genome is compiled in the one file that asks for it
#include <ga/GARealGenome.h>
#include <ga/GASimpleGA.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

float goal_value = 0.0f;

float distance_to_goal(GAGenome& genome) {
    return std::fabs(goal_value - static_cast<GARealGenome&>(genome).gene(0));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: galib_peer POPULATION GENERATIONS GOAL RANGE SEED\n");
        return 2;
    }
    const int population = std::atoi(argv[1]);
    const int generations = std::atoi(argv[2]);
    goal_value = std::strtof(argv[3], nullptr);
    const float range = std::strtof(argv[4], nullptr);
    const unsigned seed = static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10));

    GARealAlleleSet alleles(-range, range);
    GARealGenome genome(1, alleles, distance_to_goal);
    genome.crossover(GARealBlendCrossover);  // the mutator stays the real genome's Gaussian one
    GASimpleGA algorithm(genome);
    algorithm.minimize();
    algorithm.populationSize(population);
    algorithm.nGenerations(generations);
    algorithm.pCrossover(0.9);
    algorithm.pMutation(0.1);
    algorithm.flushFrequency(0);  // statistics stay in memory; no score file is written

    algorithm.initialize(seed);
    const auto start = std::chrono::steady_clock::now();
    while (!algorithm.done()) algorithm.step();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    const auto& best = static_cast<const GARealGenome&>(algorithm.statistics().bestIndividual());
    std::printf("offspring=%.0f seconds=%.6f best=%.9g\n",
                static_cast<double>(population) * algorithm.statistics().generation(), elapsed.count(),
                static_cast<double>(best.gene(0)));
    return 0;
}
