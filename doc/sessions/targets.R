# The ert to come within 10 % of the goal, per setting, from garesult --long (as --targets=10 --ert).
target <- 10  # per cent of the goal
rows <- read.csv("long.csv", colClasses = c(trajectory = "logical", achieved = "logical"))  # garesult --long
rows <- rows[rows$trajectory, ]  # the runs whose trajectories were kept
hit <- !is.na(rows$best_distance) & abs(rows$best_distance) <= target  # at an improvement
rows$near <- ave(ifelse(hit, rows$evaluations, Inf), rows$source, rows$experiment, FUN = min)
runs <- rows[!duplicated(rows[c("source", "experiment")]), ]
met <- runs$achieved & 100 / runs$error_level <= target  # at the goal, within 100/E %
runs$reached <- ifelse(runs$near < Inf, runs$near, ifelse(met, runs$cost, NA))  # its cost to come within it
runs$spent <- ifelse(is.na(runs$reached), runs$cost, runs$reached)  # or to its end
ert <- aggregate(cbind(spent, reached = !is.na(reached)) ~
                   capacity + goal + error_level + mutation + crossover + transcription, data = runs, FUN = sum)
ert$ert <- ert$spent / ert$reached
write.csv(ert, row.names = FALSE)
