# Sourced by the tests that run the program in the shared folder of an office
# file server, as several PCs use it at once: a Samba server of the test's
# own on 127.0.0.1 with one share, mounted twice through FUSE, so that the
# same folder is seen by two "machines", each with its own connection and
# its own client's view. It brings tests/desktop_session.sh with it (work,
# started, skip, need, wait_for, start_xvfb, start_program, click, answer,
# add_message, save_memo, confirmed_exit).
#
# start_file_server sets and exports:
#   desk_a, desk_b         the share as the two machines see it
#   file_server_folder     the folder behind the share, on the server's own
#                          disk: what is really there, past both clients
#   file_server_client     smbnetfs or sshfs: the FUSE client that serves
#                          desk_a and desk_b
#   file_server_port       Samba's port on 127.0.0.1 (empty under sshfs)
#   file_server_atomic_exclusive_create
#                          yes where O_CREAT|O_EXCL through both mounts at
#                          once lets exactly one win; no under smbnetfs,
#                          which opens a new file without O_EXCL on the wire
#                          (one after the other is refused all the same).
#                          Under sshfs the loser of such a race gets EPERM,
#                          not EEXIST: SFTP has no "exists" answer
#   file_server_saves      yes where the program can save a file; no under
#                          smbnetfs, which answers the listing of a file's
#                          extended attributes (which a replacement takes
#                          over) with EIO, and every call after it with EIO
#                          for a few seconds
#   file_server_started_ms, file_server_mounted_ms
#                          how long the server and both mounts took
# smbnetfs is tried first and the SFTP mounts of sshfs take its place where
# it cannot mount or the program could save nothing on it, which one line
# tells. FILE_SERVER_CLIENT=smbnetfs keeps smbnetfs all the same,
# for what only the SMB server shows; FILE_SERVER_CLIENT=sshfs goes straight
# to sshfs. Both serve the folder as the user nobody, as a server's own
# account owns what it stores. The kernel keeps no cached names or
# attributes for either mount, so each call asks the server, as another
# machine's next open does.
#
# Locks taken with flock or fcntl through one mount are not seen through the
# other: FUSE keeps them in each machine's own kernel, as a share would for a
# client that sends no byte-range locks.
#
# start_program_on FOLDER NAME starts a copy of the program with its current
# folder FOLDER and remembers it as NAME; use_copy NAME makes that copy's
# window the one that click, answer and confirmed_exit act on. Everything is
# unmounted and stopped when the test ends, however it ends; where the
# server or FUSE cannot start, the test skips with status 77.
if ! declare -F start_program >/dev/null; then
  source "$(dirname "${BASH_SOURCE[0]}")/desktop_session.sh"
fi

file_server_pids=() # smbd and the FUSE clients, stopped after the unmounts
file_server_mounts=()

now_ms() { echo $(($(date +%s%N) / 1000000)); }

start_file_server() {
  # The share belongs to another user (nobody), as a server's files do.
  ((EUID == 0)) || skip "a file server of the test's own needs root: its share is another user's"
  [[ -c /dev/fuse ]] || skip "no /dev/fuse"
  need fusermount3 mountpoint runuser
  local root="$work/server"
  mkdir -p "$root"
  file_server_folder="$root/share"
  mkdir -p "$file_server_folder"
  chown nobody:nogroup "$file_server_folder"
  # The server's user goes through the test's folders to the share.
  chmod 711 "$work" "$root"
  at_end+=(stop_file_server)

  local client="${FILE_SERVER_CLIENT:-}" begin why=""
  file_server_port=""
  file_server_saves=yes
  file_server_started_ms=0
  if [[ "$client" != sshfs ]]; then
    begin=$(now_ms)
    start_samba "$root"
    file_server_started_ms=$(($(now_ms) - begin))
    begin=$(now_ms)
    if ! mount_smbnetfs "$root"; then
      [[ "$client" == smbnetfs ]] && skip "smbnetfs could not mount the share: $(tail -n 1 "$root"/smbnetfs-*.log)"
      why="smbnetfs could not mount the share"
      file_server_mounted_ms=$(($(now_ms) - begin))
    else
      file_server_mounted_ms=$(($(now_ms) - begin))
      if ! attributes_listed "$desk_a"; then
        file_server_saves=no
        why="smbnetfs fails the listing of a file's extended attributes, and with it the program's saves"
        [[ "$client" == smbnetfs ]] && wait_for 100 ls "$desk_a/"
      fi
    fi
    if [[ -n "$why" && "$client" != smbnetfs ]]; then
      echo "file server: $why; smbd ready in $file_server_started_ms ms, smbnetfs mounted in $file_server_mounted_ms ms"
      stop_file_server
      client=sshfs
    else
      client=smbnetfs
    fi
  fi
  if [[ "$client" == sshfs ]]; then
    file_server_saves=yes
    file_server_started_ms=0 # each mount starts its own server
    begin=$(now_ms)
    mount_sshfs "$root"
    file_server_mounted_ms=$(($(now_ms) - begin))
  fi
  file_server_client="$client"
  export desk_a desk_b file_server_folder file_server_client file_server_port file_server_atomic_exclusive_create
  export file_server_saves file_server_started_ms file_server_mounted_ms
  if [[ "$client" == smbnetfs ]]; then
    echo "file server: smbd $(smbd --version | sed 's/^Version //') on 127.0.0.1:$file_server_port, mounted twice" \
      "through smbnetfs; server ready in $file_server_started_ms ms, both mounts in $file_server_mounted_ms ms"
  else
    echo "file server: OpenSSH's SFTP server, mounted twice through sshfs; both mounts in $file_server_mounted_ms ms"
  fi
}

# Whether the extended attributes of a file in $1 can be listed, or the
# mount says it has none, as a save that replaces a file asks of it.
# smbnetfs answers EIO, and then EIO to everything on that mount for a few
# seconds.
attributes_listed() {
  local probe="$1/.attributes-probe" works=0
  : >"$probe"
  /usr/bin/python3 - "$probe" <<'PY' || works=1
import errno, os, sys
try:
    os.listxattr(sys.argv[1], follow_symlinks=False)
except OSError as e:
    sys.exit(0 if e.errno == errno.ENOTSUP else 1)
PY
  rm -f "$file_server_folder/.attributes-probe"
  return $works
}

# A port on 127.0.0.1 that nothing listens on.
free_port() {
  local port
  for port in $(shuf -i 20000-60000 -n 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return 0; }
  done
  return 1
}

# smbd with a configuration, password database, locks, state and log of its
# own under $1, listening on 127.0.0.1 only, sharing $file_server_folder as
# "office" to the user nobody, whose password is made for this run.
start_samba() {
  local root="$1"
  need smbd smbpasswd
  mkdir -p "$root"/{private,lock,state,cache,pid,ncalrpc,log}
  file_server_port=$(free_port) || skip "no free port on 127.0.0.1 for the file server"
  cat >"$root/smb.conf" <<CONF
[global]
  server role = standalone server
  interfaces = 127.0.0.1
  bind interfaces only = yes
  smb ports = $file_server_port
  disable netbios = yes
  server min protocol = SMB2_02
  private dir = $root/private
  lock directory = $root/lock
  state directory = $root/state
  cache directory = $root/cache
  pid directory = $root/pid
  ncalrpc dir = $root/ncalrpc
  log file = $root/log/smbd.log
  passdb backend = tdbsam:$root/private/passdb.tdb
  map to guest = never
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
[office]
  path = $file_server_folder
  read only = no
  valid users = nobody
CONF
  file_server_password=$(head -c 30 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  printf '%s\n%s\n' "$file_server_password" "$file_server_password" |
    smbpasswd -c "$root/smb.conf" -s -a nobody >"$root/log/smbpasswd.log" 2>&1 ||
    skip "smbpasswd could not add the share's user: $(head -c 300 "$root/log/smbpasswd.log")"
  # smbd and smbnetfs end their own process group as they stop: each has
  # one of its own, not the test's.
  setsid smbd --foreground --no-process-group -s "$root/smb.conf" --debug-stdout -d 1 >"$root/log/smbd.out" 2>&1 &
  file_server_pids+=($!)
  local smbd=$!
  wait_for 100 bash -c "exec 3<>/dev/tcp/127.0.0.1/$file_server_port" ||
    skip "smbd did not start: $(tail -c 300 "$root/log/smbd.out")"
  kill -0 "$smbd" 2>/dev/null || skip "smbd did not start: $(tail -c 300 "$root/log/smbd.out")"
}

# Two smbnetfs mounts of the share, each with a HOME, Samba client set-up and
# log of its own: two machines, two connections.
mount_smbnetfs() {
  local root="$1" side
  command -v smbnetfs >/dev/null || return 1
  for side in a b; do
    local home="$root/client-$side" mnt="$root/desk-$side"
    mkdir -p "$home/.smb" "$mnt"
    cat >"$home/.smb/smb.conf" <<CONF
[global]
  client min protocol = SMB2_02
  disable netbios = yes
  name resolve order = host
  private dir = $home/.smb
  lock directory = $home/.smb
  state directory = $home/.smb
  cache directory = $home/.smb
CONF
    (umask 077 && cat >"$home/.smb/smbnetfs.conf" <<CONF)
smb_query_browsers "false"
use_libsecret "false"
max_retry_count 0
show_hidden_hosts "true"
auth "nobody" "$file_server_password"
CONF
    HOME="$home" setsid smbnetfs "$mnt" -f -o "log_file=$root/smbnetfs-$side.log,attr_timeout=0,entry_timeout=0,negative_timeout=0" \
      >>"$root/smbnetfs-$side.log" 2>&1 &
    file_server_pids+=($!)
    wait_for 50 mountpoint -q "$mnt" || return 1
    file_server_mounts+=("$mnt")
    # The share's folder is listed from the server, so this waits for the
    # session to be set up.
    local desk="$mnt/127.0.0.1:$file_server_port/office"
    wait_for 100 ls "$desk" || return 1
    printf -v "desk_$side" '%s' "$desk"
  done
  file_server_atomic_exclusive_create=no
}

# Two sshfs mounts, each with an SFTP server of its own, run as nobody, as
# sshd runs one for each session. sshd itself would need a privilege
# separation folder in the system's /run.
mount_sshfs() {
  local root="$1" side
  command -v sshfs >/dev/null || skip "neither smbnetfs nor sshfs can mount here"
  local sftp=/usr/lib/openssh/sftp-server
  [[ -x "$sftp" ]] || skip "no SFTP server ($sftp) for sshfs"
  # Started in the share, the server's own folder, so that idmap=user finds
  # its user there: files it makes show as the mounting user's own, as on a
  # real file server, where the user's files are the user's.
  printf '#!/bin/sh\ncd %q && exec runuser -u nobody -- %s\n' "$file_server_folder" "$sftp" >"$root/sftp-session"
  chmod 755 "$root/sftp-session"
  for side in a b; do
    local mnt="$root/desk-$side"
    mkdir -p "$mnt"
    sshfs "127.0.0.1:$file_server_folder" "$mnt" -f \
      -o "ssh_command=$root/sftp-session,idmap=user,dir_cache=no,attr_timeout=0,entry_timeout=0,negative_timeout=0" \
      >"$root/sshfs-$side.log" 2>&1 &
    file_server_pids+=($!)
    wait_for 50 mountpoint -q "$mnt" || skip "sshfs could not mount: $(head -c 300 "$root/sshfs-$side.log")"
    file_server_mounts+=("$mnt")
    printf -v "desk_$side" '%s' "$mnt"
  done
  file_server_atomic_exclusive_create=yes
}

# Unmounts (the programs on them have ended by now), then stops the clients
# and the server.
stop_file_server() {
  local mnt pid
  for mnt in "${file_server_mounts[@]}"; do
    wait_for 30 fusermount3 -u "$mnt" || fusermount3 -uz "$mnt" || true
  done
  file_server_mounts=()
  for pid in "${file_server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${file_server_pids[@]}"; do
    wait_for 50 sh -c "! kill -0 $pid 2>/dev/null" || kill -9 "$pid" 2>/dev/null || true
  done
  file_server_pids=()
}

# The program's copies ---------------------------------------------------------

declare -A copy_app copy_win
# Starts a copy of the program with its current folder $1, waits for its
# window and remembers it as $2; it is then the copy in use.
start_program_on() {
  local folder="$1" name="$2" others="" known nl=$'\n'
  # The windows of the copies still running, one id a line: grep takes each
  # line as a pattern of its own. An ended copy's window id may come again.
  for known in "${!copy_win[@]}"; do
    kill -0 "${copy_app[$known]}" 2>/dev/null && others+="${others:+$nl}${copy_win[$known]}"
  done
  pushd "$folder" >/dev/null
  "$program" >>"$work/program.log" 2>&1 &
  app=$!
  started+=("$app")
  popd >/dev/null
  main_window_of_program "$others"
  copy_app[$name]=$app
  copy_win[$name]=$win
}
# Makes the copy $1 the one in use: its window on top and its geometry in
# X, Y and menu.
use_copy() {
  app=${copy_app[$1]}
  win=${copy_win[$1]}
  xdotool windowraise "$win"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  set_menu "$HEIGHT"
  sleep 0.3
}
