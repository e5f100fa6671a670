# The ert of each setting from garesult --csv: the cost of all its runs over its successes.
import pandas as pd

runs = pd.read_csv("runs.csv")  # garesult --csv SWEEP > runs.csv
setting = ["capacity", "goal", "error_level", "mutation", "crossover", "transcription"]
per_setting = runs.groupby(setting).agg(cost=("cost", "sum"), successes=("achieved", "sum"))
per_setting["ert"] = per_setting["cost"] / per_setting["successes"]  # inf without a success
print(per_setting.reset_index().to_csv(index=False), end="")
