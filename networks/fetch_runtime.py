"""Fetches ONNX Runtime for this processor and prints two cached folders, its headers' and its library's."""

import platform
import sys

import packages

_PROCESSORS = {"x86_64": "x64", "aarch64": "arm64"}


def main():
    processor = _PROCESSORS.get(platform.machine())
    if not processor:
        sys.exit(f"quorvane: no ready-made ONNX Runtime for {platform.machine()}; install one and configure again.")
    try:
        # The headers are the same on every system; this package happens to keep them with its iOS library.
        print(packages.RUNTIME_HEADERS.files("*/ios-arm64/onnxruntime.framework/Headers/*.h"))
        print(packages.RUNTIME_LIBRARY.files(f"package/bin/napi-v6/linux/{processor}/libonnxruntime.so.1"))
    except packages.FetchError as error:
        sys.exit(f"quorvane: {error}")


if __name__ == "__main__":
    main()
