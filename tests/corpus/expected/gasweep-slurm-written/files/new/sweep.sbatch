#!/bin/bash
# A gasweep sweep as a Slurm array job: task N runs job N of settings.tsv in its
# folder jobs/N (N zero-padded), with the gademo on the PATH of the node. Submit it
# with the sweep folder as the working folder:  sbatch --chdir=FOLDER FOLDER/sweep.sbatch
#SBATCH --job-name=gasweep
#SBATCH --array=1-2%2
#SBATCH --ntasks=1
#SBATCH --output=jobs/%4a/slurm.out
set -u
if [ ! -f settings.tsv ] || [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
    echo "sweep.sbatch: run it as an array job with the sweep folder as working folder (sbatch --chdir=FOLDER)" >&2
    exit 2
fi
printf -v want '%04d' "$SLURM_ARRAY_TASK_ID"
IFS=$'\t' read -r job K G E M C T I < <(sed -n "$((SLURM_ARRAY_TASK_ID + 1))p" settings.tsv)
if [ "${job:-}" != "$want" ] || [ -z "${I:-}" ]; then
    echo "sweep.sbatch: settings.tsv has no job $want" >&2
    exit 2
fi
cd "jobs/$job" || exit 2
# A task that runs again keeps the whole experiments of its results file and runs
# the others, each with the seed it has in seeds.tsv.
have=0
if [ -f GARESULT.DAT ]; then
    have=$(( $(stat -c %s GARESULT.DAT) / 162 ))
    [ "$have" -gt "$I" ] && have=0
    truncate -s $(( have * 162 )) GARESULT.DAT || exit 2
fi
[ "$have" -lt "$I" ] || exit 0
if [ -f seeds.tsv ]; then
    GADEMO_SEEDS=$(tail -n +$(( have + 2 )) seeds.tsv | cut -f 2 | paste -s -d , -)
    export GADEMO_SEEDS
fi
# Its trajectories are cut to the experiments kept (a line cut short goes too).
if [ -f trajectories.tsv ]; then
    head -n $(( have + 2 )) trajectories.tsv > trajectories.tsv.cut || exit 2
    [ -z "$(tail -c 1 trajectories.tsv.cut)" ] || sed -i '$d' trajectories.tsv.cut
    mv -f trajectories.tsv.cut trajectories.tsv || exit 2
fi
export GADEMO_TRAJECTORIES=trajectories.tsv
exec gademo "$K" "$G" "$E" "$M" "$C" "$T" $(( I - have )) >/dev/null
