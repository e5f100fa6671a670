#!/bin/bash
# A single-node Slurm on this machine for the array-job test of gasweep: munged,
# slurmctld and slurmd with their keys, configuration, state and logs in a scratch
# folder (keep its path short: it holds unix sockets).
#   slurm_fixture.sh start SCRATCH   writes SCRATCH/slurm.conf and starts the daemons
#   slurm_fixture.sh stop SCRATCH    ends them
# Clients find the cluster through SLURM_CONF=SCRATCH/slurm.conf.
set -eu
action=$1 scratch=$2

stop() {
    for name in slurmd slurmctld munged; do
        if [ -f "$scratch/$name.pid" ]; then
            kill "$(cat "$scratch/$name.pid")" 2>/dev/null || true
            rm -f "$scratch/$name.pid"
        fi
    done
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 40000))
        port_in_use "$port" || { echo "$port"; return; }
    done
}

wait_for() {  # wait_for WHAT COMMAND...: up to two minutes (a guard, however loaded the machine)
    local what=$1 tries=0
    shift
    until "$@" > /dev/null 2>&1; do
        tries=$((tries + 1))
        if [ "$tries" -gt 2400 ]; then
            echo "$what did not start" >&2
            stop
            exit 1
        fi
        sleep 0.05
    done
}

start() {
    # munged refuses a socket folder unless every folder above it can be passed.
    chmod 755 "$scratch"
    mkdir -p "$scratch/munge" "$scratch/state" "$scratch/spool"
    chmod 755 "$scratch/munge"
    mungekey --create --keyfile="$scratch/munge/key"
    munged --socket="$scratch/munge/sock" --key-file="$scratch/munge/key" --log-file="$scratch/munged.log" \
        --pid-file="$scratch/munged.pid" --seed-file="$scratch/munge/seed"
    wait_for munged test -S "$scratch/munge/sock"

    local host node
    host=$(hostname -s)
    node=$(slurmd -C | head -n 1 | sed "s/^NodeName=[^ ]*/NodeName=$host NodeAddr=127.0.0.1/")
    local controller_port daemon_port
    controller_port=$(free_port)
    daemon_port=$(free_port)
    cat > "$scratch/slurm.conf" <<EOF
ClusterName=gasweep
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$daemon_port
SlurmUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$scratch/munge/sock
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/slurmctld.log
SlurmdLogFile=$scratch/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
# Cores only: memory left out of the count, so that tasks run side by side.
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$scratch/jobcomp.txt
ReturnToService=2
MpiDefault=none
$node
PartitionName=sweep Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
    export SLURM_CONF=$scratch/slurm.conf
    slurmctld -D -c -f "$SLURM_CONF" > "$scratch/slurmctld.out" 2>&1 &
    echo $! > "$scratch/slurmctld.pid"
    slurmd -D -f "$SLURM_CONF" > "$scratch/slurmd.out" 2>&1 &
    echo $! > "$scratch/slurmd.pid"
    wait_for "the Slurm node" sh -c 'sinfo -h -o %T | grep -Eq "^(idle|mixed|allocated)"'
}

case $action in
    start) start ;;
    stop) stop ;;
    *) echo "usage: $0 start|stop SCRATCH" >&2; exit 2 ;;
esac
