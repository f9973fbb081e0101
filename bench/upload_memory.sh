#!/usr/bin/env bash
# Memory of the headless server while sixteen 30 MiB photo uploads arrive at once, seen from
# outside through the resident size of the process.
#   bash bench/upload_memory.sh <build-dir>
# Starts <build-dir>/corvale-server in a base and data folder of its own on a free port, sends
# the uploads side by side (multipart posts of a small JPEG padded to 30 MiB, each to the name
# of its own entry), checks that every one got the list page, and prints the resident size
# before, the peak during the uploads (VmHWM) and the growth. Environment: UPLOADS (default
# 16), UPLOAD_MIB (default 30).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
server="$build/corvale-server"
uploads=${UPLOADS:-16}
upload_mib=${UPLOAD_MIB:-30}

command -v convert >/dev/null || { echo "convert is not installed (scripts/install-deps.sh)" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/base" "$work/data"
printf '[Corvale]\r\nport=0\r\n' > "$work/base/Corvale.config"
convert -size 400x300 gradient:skyblue-navy -quality 90 "$work/photo.jpg"

XDG_DATA_HOME="$work/data" "$server" --base-folder "$work/base" > "$work/log" 2>&1 &
server_pid=$!
port=
for _ in $(seq 200); do
  port=$(sed -n 's/.*Corvale server started on port \([0-9]*\).*/\1/p' "$work/log" | head -n 1)
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/log" >&2; exit 1; }
  sleep 0.05
done
[ -n "$port" ] || { echo "the server did not start" >&2; cat "$work/log" >&2; exit 1; }

python3 - "$port" "$server_pid" "$uploads" "$upload_mib" "$work/photo.jpg" <<'EOF'
import socket, sys, threading, time

port, pid, uploads, upload_mib, photo_path = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
photo = open(photo_path, 'rb').read()

def status_kib(key):
    with open(f'/proc/{pid}/status') as status:
        for line in status:
            if line.startswith(key + ':'):
                return int(line.split()[1])
    raise RuntimeError(key + ' not found')

def open_descriptors():
    import os
    return len(os.listdir(f'/proc/{pid}/fd'))

def exchange(request_head, body_parts=()):
    with socket.create_connection(('127.0.0.1', port)) as connection:
        connection.sendall(request_head)
        for part in body_parts:
            connection.sendall(part)
        answer = bytearray()
        while True:
            piece = connection.recv(65536)
            if not piece:
                return bytes(answer)
            answer += piece

def add_entry(name):
    query = f'newname={name}&title=t&email=&phone=1&gsm=&notes='
    answer = exchange(f'GET /add?{query} HTTP/1.0\r\n\r\n'.encode())
    if not answer.startswith(b'HTTP/1.1 200'):
        raise RuntimeError('adding an entry failed: ' + answer[:80].decode('latin-1'))

boundary = b'----CorvaleBench'
piece = bytes(range(256)) * 4096   # 1 MiB of padding after the picture's end
def upload(index, results):
    name = f'Upload{index:02d}'
    part_head = (b'--' + boundary + b'\r\nContent-Disposition: form-data; name="file"; filename="p.jpg"\r\n'
                 b'Content-Type: image/jpeg\r\n\r\n')
    part_end = b'\r\n--' + boundary + b'--\r\n'
    padding = upload_mib * 1024 * 1024 - len(part_head) - len(photo) - len(part_end)
    length = len(part_head) + len(photo) + padding + len(part_end)
    head = (f'POST /{name}?searchfor={name} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n'
            f'Content-Type: multipart/form-data; boundary={boundary.decode()}\r\n'
            f'Content-Length: {length}\r\n\r\n').encode()
    def body():
        yield part_head + photo
        left = padding
        while left > 0:
            yield piece[:min(left, len(piece))]
            left -= len(piece)
        yield part_end
    try:
        answer = exchange(head, body())
        results[index] = answer.startswith(b'HTTP/1.1 200') and name.encode() in answer
    except OSError as error:
        results[index] = error

for index in range(uploads):
    add_entry(f'Upload{index:02d}')
exchange(b'GET / HTTP/1.0\r\n\r\n')
time.sleep(0.5)
before = status_kib('VmRSS')
peak_before = status_kib('VmHWM')
descriptors_before = open_descriptors()

sampled = [before]
done = threading.Event()
def sample():
    while not done.wait(0.01):
        sampled.append(status_kib('VmRSS'))
sampler = threading.Thread(target=sample)
sampler.start()
results = [None] * uploads
threads = [threading.Thread(target=upload, args=(i, results)) for i in range(uploads)]
started = time.monotonic()
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
elapsed = time.monotonic() - started
done.set()
sampler.join()
peak = max(sampled)
high_water = status_kib('VmHWM')
after = status_kib('VmRSS')
time.sleep(0.2)
descriptors_after = open_descriptors()

failed = [i for i, ok in enumerate(results) if ok is not True]
if failed:
    print(f'{len(failed)} of {uploads} uploads did not get the list page: {[results[i] for i in failed][:3]}', file=sys.stderr)
    sys.exit(1)
print(f'{uploads} uploads of {upload_mib} MiB at once in {elapsed:.1f} s, every one answered with the list page')
print(f'resident before {before / 1024:.1f} MiB, highest seen during {peak / 1024:.1f} MiB, after {after / 1024:.1f} MiB')
print(f'open descriptors before {descriptors_before}, after {descriptors_after}')
print(f'growth {(peak - before) / 1024:.1f} MiB'
      + (f' (high-water mark {high_water / 1024:.1f} MiB)' if high_water > peak_before else ''))
EOF
