// The comparison job written with pagmo2: one decision variable, the distance
// |goal - x| minimised by the library's simple genetic algorithm (sga) with its
// real-valued operators, for a fixed number of generations.
//
//   pagmo_peer POPULATION GENERATIONS GOAL RANGE SEED
//
// The first population is drawn uniformly from [-RANGE, RANGE]. Prints
// "offspring=N seconds=S best=X", the seconds measured around the evolution only.
#include <pagmo/algorithm.hpp>
#include <pagmo/algorithms/sga.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>
#include <pagmo/types.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

struct distance_problem {
    double goal = 0.0;
    double range = 1.0;
    pagmo::vector_double fitness(const pagmo::vector_double& x) const { return {std::fabs(goal - x[0])}; }
    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const { return {{-range}, {range}}; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: pagmo_peer POPULATION GENERATIONS GOAL RANGE SEED\n");
        return 2;
    }
    const unsigned population = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    const unsigned generations = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    distance_problem job;
    job.goal = std::strtod(argv[3], nullptr);
    job.range = std::strtod(argv[4], nullptr);
    const unsigned seed = static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10));

    pagmo::population members{pagmo::problem{job}, population, seed};
    // Crossover probability 0.9 (simulated binary, distribution index 1), mutation
    // probability 0.1 per gene (polynomial, index 1), binary tournaments.
    pagmo::algorithm evolution{
        pagmo::sga(generations, 0.9, 1.0, 0.1, 1.0, 2u, "sbx", "polynomial", "tournament", seed)};

    const auto start = std::chrono::steady_clock::now();
    members = evolution.evolve(members);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    std::printf("offspring=%.0f seconds=%.6f best=%.9g\n", static_cast<double>(population) * generations,
                elapsed.count(), members.champion_x()[0]);
    return 0;
}
