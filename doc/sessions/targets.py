# The ert to come within 10 % of the goal, per setting, from garesult --long (as --targets=10 --ert).
import pandas as pd

target = 10  # per cent of the goal
rows = pd.read_csv("long.csv")  # garesult --long SWEEP > long.csv
rows = rows[rows["trajectory"]].copy()  # the runs whose trajectories were kept
rows["near"] = rows["evaluations"].where(rows["best_distance"].abs() <= target)  # at an improvement
rows["met"] = rows["achieved"] & (100 / rows["error_level"] <= target)  # at the goal, within 100/E %
setting = ["capacity", "goal", "error_level", "mutation", "crossover", "transcription"]
runs = rows.groupby(setting + ["source", "experiment"]).agg(
    near=("near", "min"), met=("met", "any"), cost=("cost", "first"))
runs["reached"] = runs["near"].fillna(runs["cost"].where(runs["met"]))  # its cost to come within it
by = runs.assign(spent=runs["reached"].fillna(runs["cost"])).groupby(level=setting)  # or to its end
print((by["spent"].sum() / by["reached"].count()).rename("ert").reset_index().to_csv(index=False), end="")
