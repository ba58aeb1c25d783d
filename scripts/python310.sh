# Sourced by the setup and test scripts: `python310` prints the path of the
# Python 3.10 interpreter the module is built for, or fails with a message.
# TALVORZMT_PYTHON overrides the search; otherwise pyenv's 3.10.13, then any
# pyenv 3.10.x, then a python3.10 on PATH.

python310() {
  local candidates=() prefix v
  if [[ -n ${TALVORZMT_PYTHON:-} ]]; then
    candidates+=("$TALVORZMT_PYTHON")
  else
    local pyenv
    pyenv=$(command -v pyenv || true)
    if [[ -z $pyenv && -x ${PYENV_ROOT:-$HOME/.pyenv}/bin/pyenv ]]; then
      pyenv=${PYENV_ROOT:-$HOME/.pyenv}/bin/pyenv
    fi
    if [[ -n $pyenv ]]; then
      for v in 3.10.13 3.10; do
        if prefix=$("$pyenv" prefix "$v" 2>/dev/null); then
          candidates+=("$prefix/bin/python3.10")
        fi
      done
      while read -r v; do
        [[ $v == 3.10.* ]] && candidates+=("$("$pyenv" root)/versions/$v/bin/python3.10")
      done < <("$pyenv" versions --bare 2>/dev/null || true)
    fi
    if command -v python3.10 >/dev/null; then candidates+=("$(command -v python3.10)"); fi
  fi
  local py
  for py in "${candidates[@]}"; do
    if [[ -x $py ]] && "$py" -c 'import sys; sys.exit(sys.version_info[:2] != (3, 10))' 2>/dev/null; then
      echo "$py"
      return 0
    fi
  done
  echo "error: no Python 3.10 interpreter found (the Python module talvorzmt needs exactly 3.10;" \
       "install one, e.g. 'pyenv install 3.10.13', or set TALVORZMT_PYTHON=/path/to/python3.10)" >&2
  return 1
}
