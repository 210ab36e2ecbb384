# Sourced by the run and test commands: when XDG_RUNTIME_DIR is not set (a login without a
# session manager, a container), sets it to a private folder of this user, kinvex-runtime-<uid>
# under $TMPDIR or /tmp, mode 0700, so that Qt finds the runtime folder it needs. A folder of
# that name that is a symbolic link or another user's is refused.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  case ${TMPDIR:-} in /*) kinvex_runtime=$TMPDIR ;; *) kinvex_runtime=/tmp ;; esac
  kinvex_runtime=$kinvex_runtime/kinvex-runtime-$(id -u)
  mkdir -m 0700 "$kinvex_runtime" 2>/dev/null || true
  if [ -L "$kinvex_runtime" ] || [ ! -d "$kinvex_runtime" ] || [ ! -O "$kinvex_runtime" ]; then
    echo "$kinvex_runtime is not a private folder of this user; set XDG_RUNTIME_DIR" >&2
    exit 1
  fi
  chmod 0700 "$kinvex_runtime"
  export XDG_RUNTIME_DIR=$kinvex_runtime
  unset kinvex_runtime
fi
