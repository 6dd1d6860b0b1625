// Page code the window tests paste into their scripts.

// picture(src): loads a picture through the program's scheme and answers its
// size and a reader of one pixel's RGBA (x < 0 counts from the right).
export const PICTURE = `
      const picture = async (src) => {
        const img = new Image();
        img.crossOrigin = 'anonymous';
        await new Promise((resolve, reject) => {
          img.onload = resolve;
          img.onerror = () => reject(src + ' did not load');
          img.src = src;
        });
        const c = document.createElement('canvas');
        c.width = img.naturalWidth; c.height = img.naturalHeight;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        return { size: [c.width, c.height], at: (x, y) => Array.from(g.getImageData(x < 0 ? c.width + x : x, y, 1, 1).data) };
      };`;

// canvas: 40 × 30, green, with its top-left quarter red.
export const QUARTERED = `
      const canvas = document.createElement('canvas');
      canvas.width = 40; canvas.height = 30;
      const g = canvas.getContext('2d');
      g.fillStyle = '#20c040'; g.fillRect(0, 0, 40, 30);
      g.fillStyle = '#c02040'; g.fillRect(0, 0, 20, 15);`;
