#!/bin/bash
# An sshd on a free port of 127.0.0.1 for the remote-machine tests of gasweep, with
# throwaway host and user keys in a scratch folder.
#   sshd_fixture.sh start SCRATCH PATH_ON_REMOTE   prints the sshlogin (ssh command and host)
#   sshd_fixture.sh stop SCRATCH                   ends that sshd
# The sessions get PATH_ON_REMOTE as PATH and SCRATCH/home as HOME, so that GNU
# parallel's working folders on the "remote" side stay in the scratch folder.
set -eu
action=$1 scratch=$2

stop() {
    if [ -f "$scratch/sshd.pid" ]; then
        kill "$(cat "$scratch/sshd.pid")" 2>/dev/null || true
        rm -f "$scratch/sshd.pid"
    fi
    if [ -f "$scratch/made-run-sshd" ]; then
        rmdir /run/sshd 2>/dev/null || true
        rm -f "$scratch/made-run-sshd"
    fi
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

start() {
    local remote_path=$1
    mkdir -p "$scratch/home"
    ssh-keygen -q -t ed25519 -N '' -f "$scratch/host_key"
    ssh-keygen -q -t ed25519 -N '' -f "$scratch/user_key"
    cp "$scratch/user_key.pub" "$scratch/authorized_keys"
    if [ ! -d /run/sshd ]; then
        mkdir -p /run/sshd && touch "$scratch/made-run-sshd"
    fi
    local port tries=0
    while :; do
        tries=$((tries + 1))
        [ "$tries" -le 20 ] || { echo "no free port for sshd" >&2; stop; exit 1; }
        port=$((20000 + RANDOM % 40000))
        port_in_use "$port" && continue
        cat > "$scratch/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $scratch/host_key
PidFile $scratch/sshd.pid
AuthorizedKeysFile $scratch/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
UseDNS no
SetEnv PATH=$remote_path HOME=$scratch/home
EOF
        cat > "$scratch/ssh_config" <<EOF
Host *
  Port $port
  IdentityFile $scratch/user_key
  IdentitiesOnly yes
  BatchMode yes
  StrictHostKeyChecking no
  UserKnownHostsFile $scratch/known_hosts
  LogLevel ERROR
EOF
        /usr/sbin/sshd -D -e -f "$scratch/sshd_config" > "$scratch/sshd.log" 2>&1 &
        local pid=$! waited=0
        # Ready when a login works; given up when sshd ended (the port was taken).
        while kill -0 "$pid" 2>/dev/null; do
            if ssh -F "$scratch/ssh_config" 127.0.0.1 true 2>/dev/null; then
                echo "$pid" > "$scratch/sshd.pid"
                echo "ssh -F $scratch/ssh_config 127.0.0.1"
                return 0
            fi
            waited=$((waited + 1))
            [ "$waited" -le 2400 ] || { kill "$pid"; echo "sshd did not answer" >&2; stop; exit 1; }
            sleep 0.05
        done
    done
}

case $action in
    start) start "$3" ;;
    stop) stop ;;
    *) echo "usage: $0 start|stop SCRATCH [PATH_ON_REMOTE]" >&2; exit 2 ;;
esac
