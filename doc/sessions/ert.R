# The ert of each setting from garesult --csv: the cost of all its runs over its successes.
runs <- read.csv("runs.csv", colClasses = c(achieved = "logical"))  # garesult --csv SWEEP > runs.csv
per_setting <- aggregate(cbind(cost, successes = achieved) ~
                           capacity + goal + error_level + mutation + crossover + transcription,
                         data = runs, FUN = sum)
per_setting$ert <- per_setting$cost / per_setting$successes  # Inf without a success
write.csv(per_setting, row.names = FALSE)
