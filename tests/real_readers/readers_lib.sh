# Sourced by the reader checks: python_with MODULE names the first python3
# that has the module (or nothing), and convert FOLDER PARAMETERS... runs
# $qvconv as a batch run in a folder of its own on a copy of the fixtures,
# so that conversions can run side by side.

python_with() {
    for candidate in python3 /usr/bin/python3; do
        if command -v "$candidate" >/dev/null 2>&1 && "$candidate" -c "import $1" 2>/dev/null; then
            echo "$candidate"
            return
        fi
    done
}

convert() {  # folder, parameters...
    folder=$1
    shift
    mkdir "$folder"
    cp READERS.QVR TEXTS.QVR "$folder/"
    (cd "$folder" && "$qvconv" "$@" </dev/null >/dev/null 2>&1)
}
