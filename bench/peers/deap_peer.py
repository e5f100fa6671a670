"""The comparison job written with DEAP: one real attribute, the distance
|goal - x| minimised by the library's eaSimple loop (tournaments of three, blend
crossover, Gaussian mutation, a hall of fame and a per-generation minimum), for a
fixed number of generations.

    python3 deap_peer.py POPULATION GENERATIONS GOAL RANGE SEED

The first population is drawn uniformly from [-RANGE, RANGE]. Prints
"offspring=N seconds=S best=X", the seconds measured around eaSimple only.
Run it with the interpreter that sees Debian's python3-deap (/usr/bin/python3).
"""
import random
import sys
import time

from deap import algorithms, base, creator, tools


def main(argv):
    if len(argv) != 6:
        sys.stderr.write("usage: deap_peer.py POPULATION GENERATIONS GOAL RANGE SEED\n")
        return 2
    population, generations = int(argv[1]), int(argv[2])
    goal, spread, seed = float(argv[3]), float(argv[4]), int(argv[5])
    random.seed(seed)

    creator.create("Distance", base.Fitness, weights=(-1.0,))
    creator.create("Member", list, fitness=creator.Distance)
    box = base.Toolbox()
    box.register("value", random.uniform, -spread, spread)
    box.register("member", tools.initRepeat, creator.Member, box.value, n=1)
    box.register("evaluate", lambda member: (abs(goal - member[0]),))
    box.register("mate", tools.cxBlend, alpha=0.5)
    box.register("mutate", tools.mutGaussian, mu=0.0, sigma=1.0, indpb=1.0)
    box.register("select", tools.selTournament, tournsize=3)

    members = [box.member() for _ in range(population)]
    for member in members:
        member.fitness.values = box.evaluate(member)
    best = tools.HallOfFame(1)
    statistics = tools.Statistics(lambda member: member.fitness.values[0])
    statistics.register("min", min)

    start = time.perf_counter()
    algorithms.eaSimple(members, box, cxpb=0.9, mutpb=0.1, ngen=generations,
                        stats=statistics, halloffame=best, verbose=False)
    seconds = time.perf_counter() - start
    print("offspring=%d seconds=%.6f best=%.9g" % (population * generations, seconds, best[0][0]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
